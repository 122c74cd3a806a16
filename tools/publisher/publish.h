// Publishing a game folder as the server tree the launcher reads: manifests, package, payloads and the
// miniver ini's sections. Each file is read and compressed once, in pieces, on all processors; the
// tree is the same whatever the threads do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

struct PublishOptions {
    std::filesystem::path game;      // the game client folder to publish
    std::filesystem::path out;       // the server tree
    std::filesystem::path miniver;   // the miniver ini to update (default: out/miniver.ini)
    std::filesystem::path previous;  // an earlier published tree whose unchanged payloads are taken as they are
    std::wstring resInfoVersion;
    std::wstring packVersion;
    std::wstring manifest1Version;
    std::wstring manifest2Version;
    std::wstring specialPattern;  // files whose relative path matches it go to the special manifest
    bool debug = false;
    uint16_t formatWord = 1;
    unsigned threads = 0;      // 0: one per processor
    std::FILE* log = nullptr;  // progress; none when null
    bool terminal = false;     // a bar rather than lines
};

struct PublishSummary {
    int mainFiles = 0;
    int specialFiles = 0;
    int reusedFiles = 0;  // payloads taken from the previous tree
    uint64_t bytes = 0;
    uint64_t compressedBytes = 0;
    double seconds = 0;
    std::filesystem::path package;
};

// False with `error` set when something cannot be read, converted or written; nothing is then left
// under a name the launcher asks for but complete payloads.
bool Publish(const PublishOptions& options, PublishSummary& summary, std::string& error);

// Files, bytes in and out, their ratio and the time, on one line.
std::string SummaryText(const PublishSummary& summary);
