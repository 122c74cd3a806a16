// What a run tells the operator while it works: a bar with files, bytes, speed and time left when
// standard error is a terminal, one line per step otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

struct ProgressCounts {
    size_t files = 0;
    size_t filesTotal = 0;
    uint64_t bytes = 0;
    uint64_t bytesTotal = 0;
    double seconds = 0;
};

// One line, at most 79 characters: bar, files, MiB, MiB/s and the time left at that speed.
std::string BarText(const ProgressCounts& counts);
// "12.3 MiB"
std::string MibText(uint64_t bytes);

bool StderrIsTerminal();

class Progress {
public:
    // Silent when `out` is null.
    Progress(std::FILE* out, bool terminal, size_t files, uint64_t bytes);

    // Any thread: bytes read so far.
    void AddBytes(uint64_t bytes) { bytes_ += bytes; }
    // The rest on the caller's thread only. A file is done, with its line for a log.
    void FileDone(const std::string& line);
    // A step of the run other than a file.
    void Step(const std::string& text);
    // Redraws the bar, at most a few times a second.
    void Tick();
    // Leaves the bar's last state on its own line.
    void End();
    double Seconds() const;

private:
    void Draw();
    void ClearBar();

    std::FILE* out_;
    bool terminal_;
    size_t files_ = 0, filesTotal_;
    std::atomic<uint64_t> bytes_{0};
    uint64_t bytesTotal_;
    std::chrono::steady_clock::time_point start_, drawn_;
    bool barShown_ = false;
};
