/*
 * Implements the shared test helpers: temporary folders and the folder overrides built on them,
 * and a message-box recorder that replaces the box handler while it lives. It also covers starting
 * and waiting for programs, message pumping bounded by kHangMs, a scoped work area, window
 * helpers, launcher teardown and URL-cache access. The pumping functions all go through
 * PumpMessages, which alternates a check of the condition with a batch of this thread's messages.
 */
#include "tests/win/test_support.h"

#include <shlwapi.h>
#include <gtest/gtest.h>
#include <wininet.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "app/global_module.h"
#include "base/shell.h"

TempFolder::TempFolder() {
    // The process id keeps concurrent test programs apart, and the counter keeps the folders of
    // one process apart, giving names such as "kf-test-1234-0\" under the temp path. GetTempPathW
    // returns that path with a trailing backslash.
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    path_ = FormatText(L"%lskf-test-%lu-%d\\", base, GetCurrentProcessId(), counter++);
    CreateDirectories(path_);
}

// Drops the trailing backslash and passes forward slashes to the tree deletion.
TempFolder::~TempFolder() { DeleteDirectoryTree(ForwardSlashes(path_.substr(0, path_.size() - 1))); }

TestFolders::TestFolders() { OverrideFoldersForTesting(roaming_.Path(), ForwardSlashes(program_.Path())); }

TestFolders::~TestFolders() { OverrideFoldersForTesting(L"", L""); }

std::wstring TestFolders::UserData() const { return roaming_.Path() + L"Kivo游戏\\dusk\\"; }

MessageBoxRecorder::MessageBoxRecorder() {
    // The handler this replaces is restored by the destructor, so recorders nest.
    previous_ =
        SetMessageBoxHandler([this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
            shown_.push_back({owner, text, caption, type});
            EXPECT_EQ(GetCurrentThreadId(), uiThread_) << "a message box off the UI thread: " << std::string(text.begin(), text.end());
            // std::exchange clears the action before running it, so it runs only once even if it
            // brings up another box.
            if (whileShown_) std::exchange(whileShown_, nullptr)();
            if (answers_.empty()) return IDOK;
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(previous_); }

std::wstring ForwardSlashes(std::wstring path) { return ReplaceAll(path, L"\\", L"/"); }

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(path.c_str(), std::ios::binary);
    file << bytes;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool FileExists(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }

std::wstring BinFolder() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path = self;
    return path.substr(0, path.rfind(L'\\') + 1);
}

// CreateProcessW may write into the command line, so it gets the string's own writable buffer. The
// program path is quoted as the first argument.
UniqueKernelHandle StartProgram(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return UniqueKernelHandle();
    CloseHandle(process.hThread);
    return UniqueKernelHandle(process.hProcess);
}

DWORD RunBuiltProgram(const std::wstring& name, const std::wstring& arguments, DWORD timeoutMs) {
    const UniqueKernelHandle process = StartProgram(BinFolder() + name, arguments);
    DWORD code = 999;
    if (process && WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.get(), &code);
    return code;
}

// The condition is checked before each batch and once more at the end, so a condition met by the
// last batch still counts. With 0 milliseconds a single batch of already queued messages runs.
// Between batches the thread waits up to 10 ms for new input.
bool PumpMessages(int milliseconds, const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    MSG message;
    do {
        if (done && done()) return true;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetTickCount64() >= end) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount64() < end);
    return done && done();
}

bool PumpUntil(const std::function<bool()>& done) { return PumpMessages(kHangMs, done); }

bool WaitUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + kHangMs;
    // For conditions met on other threads: it sleeps 10 ms between checks and runs no messages.
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        Sleep(10);
    }
    return true;
}

void PumpPending() { PumpMessages(0); }

void PumpAWhile(int milliseconds) { PumpMessages(milliseconds); }

bool PumpUntilDownloadsEnd() {
    // Also true when the application has no downloader.
    return PumpUntil([] { return !App().downloader || App().downloader->Idle(); });
}

ScopedWorkArea::ScopedWorkArea(RECT area) {
    // Saves the current work area before setting the new one, so the destructor can restore it.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved_, 0);
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0);
}

ScopedWorkArea::~ScopedWorkArea() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved_, 0); }

RECT WindowRect(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame;
}

bool IsTopMost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

void RegisterTestWindowClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

void EndLauncher(std::unique_ptr<CGlobalModule>& app, const wchar_t* windowClass) {
    const HWND login = app->formLogin.GetHwnd();
    // The login window goes first, and the pump lets its destruction finish. Only then is the
    // module destroyed and the class, now used by no window, unregistered.
    if (IsWindow(login)) DestroyWindow(login);
    PumpMessages(100);
    app.reset();
    UnregisterClassW(windowClass, GetModuleHandleW(nullptr));
    SetBrowserOpenerForTesting(nullptr);
    OverrideHostsForTesting(L"");
}

bool InUrlCache(const std::wstring& url) {
    DWORD size = 0;
    // With no buffer the call fails. ERROR_INSUFFICIENT_BUFFER means an entry exists; any other
    // error means it does not.
    GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

bool AddToUrlCache(const std::wstring& url) {
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(url.c_str(), 0, L"txt", file, 0)) return false;
    WriteFileBytes(file, "cached body");
    FILETIME never = {};
    return CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, L"txt", nullptr) !=
           FALSE;
}
