#include "base/log.h"

#include <windows.h>

#include <mutex>

#include "base/core/edge_guard.h"
#include "base/core/log_line.h"
#include "base/folders.h"
#include "base/system_text.h"
#include "base/unique_handle.h"

namespace {

// The file stays open while lines come in quick succession (an update logs each of thousands of files:
// an open per line cost more than the line) and closes after a short quiet, so that other programs may
// move, delete or lock it between bursts as before.
constexpr uint64_t kQuietMs = 500;

struct KeptLog {
    std::mutex lock;
    std::wstring path;
    UniqueFile file;
    uint64_t lastLine = 0;       // GetTickCount64 of the last line
    PTP_TIMER quiet = nullptr;   // closes the file; none: it closes after every line
};

// Never destroyed: the timer may still fire while the process exits.
KeptLog& Kept() {
    static KeptLog* log = new KeptLog;
    return *log;
}

void Arm(PTP_TIMER timer, uint64_t milliseconds) {
    ULARGE_INTEGER due;
    due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(milliseconds * 10000));  // relative
    FILETIME when{due.LowPart, due.HighPart};
    SetThreadpoolTimer(timer, &when, 0, 0);
}

void CALLBACK CloseWhenQuiet(PTP_CALLBACK_INSTANCE, void*, PTP_TIMER timer) {
    KeptLog& log = Kept();
    std::lock_guard<std::mutex> hold(log.lock);
    const uint64_t quiet = GetTickCount64() - log.lastLine;
    if (quiet >= kQuietMs) log.file.reset();
    else Arm(timer, kQuietMs - quiet);
}

UniqueFile OpenForAppend(const std::wstring& path) {
    // Readers (the player's editor, a second launcher) may keep it open: they never stop a write or a move.
    return UniqueFile(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A file that cannot move to its backup starts afresh instead: the log stays bounded either way.
UniqueFile Rotate(UniqueFile file, const std::wstring& path) {
    file.reset();
    if (MoveFileExW(path.c_str(), (path + L".1").c_str(), MOVEFILE_REPLACE_EXISTING)) return OpenForAppend(path);
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The file of `path`, open for appending: the one kept open when it is that one. Called under the lock.
UniqueFile& KeptFile(KeptLog& log, const std::wstring& path) {
    if (log.file && log.path == path) return log.file;
    log.path = path;
    log.file = OpenForAppend(path);
    if (!log.quiet) log.quiet = CreateThreadpoolTimer(&CloseWhenQuiet, nullptr, nullptr);
    if (log.file && log.quiet) Arm(log.quiet, kQuietMs);
    return log.file;
}

void AppendLine(KeptLog& log, const std::wstring& path, uint64_t limit, const std::string& line) {
    UniqueFile& file = KeptFile(log, path);
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) return file.reset();
    if (LogNeedsRotation(static_cast<uint64_t>(size.QuadPart), line.size(), limit))
        file = Rotate(std::move(file), path);
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    log.lastLine = GetTickCount64();
    if (!log.quiet) file.reset();
}

// Logging happens between a failing call and the caller's look at its error: that error must survive.
class KeepLastError {
public:
    KeepLastError() : error_(GetLastError()) {}
    ~KeepLastError() { SetLastError(error_); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD error_;
};

LogStamp Now() {
    SYSTEMTIME time;
    GetLocalTime(&time);
    return LogStamp{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
}

}  // namespace

void WriteLogEvent(const std::wstring& path, uint64_t limit, const std::wstring& event) noexcept {
    const KeepLastError keep;
    CatchAtEdge(false, [&] {
        if (path.empty()) return false;
        const std::string line = LogLine(Now(), GetCurrentThreadId(), event);
        KeptLog& log = Kept();
        std::lock_guard<std::mutex> hold(log.lock);
        AppendLine(log, path, limit, line);
        return true;
    });
}

std::wstring LogPath() {
    const std::wstring folder = GetUserDataDir();
    return folder.empty() ? folder : folder + L"Ferry.log";
}

void Log(const std::wstring& event) noexcept {
    const KeepLastError keep;
    CatchAtEdge(false, [&] {
        WriteLogEvent(LogPath(), kLogLimitBytes, event);
        return true;
    });
}

std::wstring SystemCodeText(unsigned long code) {
    if (code == 0) return std::wstring();
    const std::wstring text = SystemText(code);
    return L"system " + std::to_wstring(code) + (text.empty() ? L"" : L": " + text);
}

void LogFailure(const Failure& failure) noexcept {
    const KeepLastError keep;
    CatchAtEdge(false, [&] {
        const std::wstring system = SystemCodeText(failure.code);
        Log(L"failed: " + (failure.caption.empty() ? L"" : failure.caption + L": ") + failure.what +
            (system.empty() ? L"" : L" [" + system + L"]"));
        return true;
    });
}
