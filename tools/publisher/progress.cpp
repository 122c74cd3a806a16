/*
 * Shows progress on stderr as a one-line bar on a terminal, or as one counted line per finished
 * file otherwise. Progress keeps the file and byte counts and reads the bytes atomically when
 * drawing. Tick redraws at most every 200 ms once a bar is shown. Step clears the bar before
 * printing a line, and End draws the final bar and moves to a new line.
 */
#include "tools/publisher/progress.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int kBarCells = 20;
constexpr size_t kLineWidth = 79;
constexpr auto kRedraw = std::chrono::milliseconds(200);

// The text is cut at 63 characters by snprintf.
std::string Format(const char* format, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string TimeText(double seconds) {
    // Rounded to whole seconds, so 125.6 seconds shows "2:06".
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

// 3145728 bytes shows "3.0 MiB".
std::string MibText(uint64_t bytes) { return Format("%.1f MiB", bytes / 1048576.0); }

std::string BarText(const ProgressCounts& counts) {
    // The share is by bytes when a byte total is known, else by files, else full. For example, 5
    // of 20 MiB fills 5 of 20 cells.
    const double share = counts.bytesTotal ? std::min(1.0, double(counts.bytes) / double(counts.bytesTotal))
                                           : (counts.filesTotal ? double(counts.files) / counts.filesTotal : 1.0);
    const int filled = static_cast<int>(share * kBarCells);
    std::string text = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] ";
    text += std::to_string(counts.files) + "/" + std::to_string(counts.filesTotal) + " files  ";
    text += Format("%.0f/%.0f MiB  ", counts.bytes / 1048576.0, counts.bytesTotal / 1048576.0);
    const double rate = counts.seconds > 0 ? counts.bytes / counts.seconds : 0;
    text += Format("%.1f MiB/s  ", rate / 1048576.0);
    // Clamped so that counting past the total leaves 0 rather than wrapping.
    const uint64_t left = counts.bytesTotal - std::min(counts.bytes, counts.bytesTotal);
    text += rate > 0 ? TimeText(left / rate) + " left" : std::string("-:-- left");
    // Kept within one console line so the carriage return can redraw it.
    if (text.size() > kLineWidth) text.resize(kLineWidth);
    return text;
}

bool StderrIsTerminal() {
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

Progress::Progress(std::FILE* out, bool terminal, size_t files, uint64_t bytes)
    : out_(out), terminal_(terminal && out), filesTotal_(files), bytesTotal_(bytes), start_(std::chrono::steady_clock::now()),
      drawn_(start_) {}

void Progress::FileDone(const std::string& line) {
    ++files_;
    // On a terminal the bar alone shows the count, and Tick redraws it.
    if (out_ && !terminal_) {
        const std::string count = "[" + std::to_string(files_) + "/" + std::to_string(filesTotal_) + "] ";
        std::fprintf(out_, "%s%s\n", count.c_str(), line.c_str());
        std::fflush(out_);
    }
    Tick();
}

void Progress::Step(const std::string& text) {
    if (!out_) return;
    // Clears the bar first, so the text starts at the line's beginning instead of after the bar.
    ClearBar();
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
    Tick();
}

void Progress::Tick() {
    const auto now = std::chrono::steady_clock::now();
    // The first drawing happens at once; after that, redraws are at least 200 ms apart.
    if (!terminal_ || (barShown_ && now - drawn_ < kRedraw)) return;
    drawn_ = now;
    Draw();
}

void Progress::End() {
    if (!terminal_) return;
    // Drawn regardless of the redraw interval so the final counts show, and the newline keeps them
    // on screen.
    Draw();
    std::fputc('\n', out_);
    std::fflush(out_);
    barShown_ = false;
}

double Progress::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Draw() {
    const std::string bar = BarText({files_, filesTotal_, bytes_.load(), bytesTotal_, Seconds()});
    // Blanks cover a longer line drawn before; a carriage return is all every console understands.
    std::fprintf(out_, "\r%-*s", static_cast<int>(kLineWidth), bar.c_str());
    std::fflush(out_);
    barShown_ = true;
}

void Progress::ClearBar() {
    if (!barShown_) return;
    // Overwrites the bar with as many blanks as it can hold and returns to the line's start.
    std::fprintf(out_, "\r%*s\r", static_cast<int>(kLineWidth), "");
    barShown_ = false;
}
