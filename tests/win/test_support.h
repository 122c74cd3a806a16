// Shared helpers for the tests that run under wine.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "base/unique_handle.h"

class CGlobalModule;

// A fresh folder for one test, removed with everything in it afterwards. Paths use "\".
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }  // ends with "\"

private:
    std::wstring path_;
};

// Points the per-user data folder and the program folder at fresh temporary places for one test.
class TestFolders {
public:
    TestFolders();
    ~TestFolders();

    std::wstring Roaming() const { return roaming_.Path(); }
    std::wstring Program() const { return program_.Path(); }
    std::wstring UserData() const;  // where Ferry.ini lives
    std::wstring FerryIni() const { return UserData() + L"Ferry.ini"; }

private:
    TempFolder roaming_;
    TempFolder program_;
};

// Records every message box and answers them from a queue (IDOK when it runs dry). Every box must come up on
// the thread that made the recorder (the test's UI thread): a box on a download worker would block it.
class MessageBoxRecorder {
public:
    struct Shown {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT type;
    };

    MessageBoxRecorder();
    ~MessageBoxRecorder();

    void Answer(int button) { answers_.push_back(button); }
    // Runs `action` while the next box is up, as messages a real box's loop delivers would.
    void WhileNextIsShown(std::function<void()> action) { whileShown_ = std::move(action); }
    const std::vector<Shown>& Shown() const { return shown_; }

private:
    std::vector<struct Shown> shown_;
    std::deque<int> answers_;
    std::function<void()> whileShown_;
    DWORD uiThread_ = GetCurrentThreadId();
    MessageBoxHandler previous_;
};

// Starts `program` (a full path) with `arguments`; the process, or an empty handle when it did not start.
UniqueKernelHandle StartProgram(const std::wstring& program, const std::wstring& arguments);
// Runs a program of the build (next to the test program) with `arguments` and waits for it; its exit
// code, or 999 when it could not start or did not end in time.
DWORD RunBuiltProgram(const std::wstring& name, const std::wstring& arguments, DWORD timeoutMs = 60000);
// The folder of the test program, with a trailing "\".
std::wstring BinFolder();

// The same path with "/" for every "\".
std::wstring ForwardSlashes(std::wstring path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);

// The ceiling of every wait for something that must happen: reached only when it never will (a hang or a
// fault), never by a slow or busy machine.
constexpr int kHangMs = 120000;

// Runs this thread's messages until `done` holds (checked between batches) or `milliseconds` pass;
// whether `done` held. Without `done` it just runs them for that long.
bool PumpMessages(int milliseconds, const std::function<bool()>& done = nullptr);
// Runs this thread's messages until `done` holds; false only when kHangMs pass first.
bool PumpUntil(const std::function<bool()>& done);
// Waits, without running messages, until `done` holds; false only when kHangMs pass first.
bool WaitUntil(const std::function<bool()>& done);
// Runs the messages already queued for this thread, without waiting for more.
void PumpPending();
// For checks that something does not happen: runs this thread's messages for a moment in which it would
// show if it did. Such a check can miss a fault on a slow machine; it never reports one that is not there.
void PumpAWhile(int milliseconds = 500);
// Runs this thread's messages until the application's downloads have all ended (none queued, none
// served): whatever a test's steps asked of the network has happened by then.
bool PumpUntilDownloadsEnd();

// The work area, set for as long as the object lives (each test program has a display of its own).
class ScopedWorkArea {
public:
    explicit ScopedWorkArea(RECT area);
    ~ScopedWorkArea();
    ScopedWorkArea(const ScopedWorkArea&) = delete;
    ScopedWorkArea& operator=(const ScopedWorkArea&) = delete;

private:
    RECT saved_{};
};

// A window's frame in screen coordinates, and whether it is in the top-most band.
RECT WindowRect(HWND window);
bool IsTopMost(HWND window);

// A window class of this program that leaves every message to `procedure`.
void RegisterTestWindowClass(const wchar_t* name, WNDPROC procedure = DefWindowProcW);

// Ends a test's launcher: its login window (and with it the others), the application object, the window
// class it registered as `windowClass`, and the browser and host seams.
void EndLauncher(std::unique_ptr<CGlobalModule>& app, const wchar_t* windowClass);

// The system's URL cache: whether it holds `url`, and an entry for it with a small body.
bool InUrlCache(const std::wstring& url);
bool AddToUrlCache(const std::wstring& url);

// A VARIANT of `type` whose value `fill` sets; nothing is copied or owned.
template <class Fill>
VARIANT MakeVariant(VARTYPE type, Fill fill) {
    VARIANT value;
    VariantInit(&value);
    value.vt = type;
    fill(value);
    return value;
}
