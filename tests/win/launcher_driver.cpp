// Runs the launcher's normal start as the program does and plays the player's part on the login page:
// once the login window has shown what it can of the page, it navigates the window's view to a
// game-login URL, as the page does when the player signs in. Everything after that is the launcher's.
//   kf_launcher_driver PROGRAM_DIR ROAMING_DIR HOST GAME_LOGIN_URL [MARKER_DIR] [--leave MOMENT BY]
// With MARKER_DIR it stops at three moments (error page, mid-update, game started), writes a file of
// that name there and waits up to 20 s for "<name>.done", so that someone can take a screenshot.
// With --leave the player leaves at MOMENT: "progress" (the first progress of the update), "progress-end"
// (the download has ended: the package is being unpacked), "game-window" or "social-window" (instead of
// signing in, that window is opened); BY "close" (the close button, answered Yes), "1230" (posted by
// another process, answered Yes) or "upgrade" (the version check hands over to a newer launcher). It
// prints how the workers ended. Message boxes are answered Yes (or OK) and printed.
// Exits with the launcher's exit code; 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "base/message_box.h"
#include "forms/messages.h"
#include "base/strings.h"
#include "update/version_check.h"

namespace {

struct LeavePlan {
    std::wstring moment;  // empty: the player stays until the game starts
    std::wstring by;
};

std::string Utf8(const std::wstring& text) {
    std::string narrow;
    ToCodePage(text, CP_UTF8, 0, narrow);
    return narrow;
}

void StartProgram(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

std::wstring ThisFolder() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path = self;
    return path.substr(0, path.rfind(L'\\') + 1);
}

class DrivenModule : public CGlobalModule {
public:
    DrivenModule(std::wstring gameLoginUrl, std::wstring markers, LeavePlan leave)
        : gameLoginUrl_(std::move(gameLoginUrl)), markers_(std::move(markers)), leave_(std::move(leave)) {}

    bool PreTranslateMessage(MSG& message) override {
        if (stage_ == Stage::WaitingForPage && PageDecided()) {
            Pause(L"error-page");
            std::printf("login window: %s\n", StatusIsError() ? "network-error text (no HTML engine)" : "page shown");
            navigated_ = GetTickCount64();
            paused_ = 0;
            SignIn();
        } else if (stage_ == Stage::OpeningWindow && WindowOpen()) {
            Leave();
        }
        return CGlobalModule::PreTranslateMessage(message);
    }

    void ShowUpdateProgress(float fraction, float rate) override {
        CGlobalModule::ShowUpdateProgress(fraction, rate);
        if (stage_ != Stage::Updating) return;
        if (LeavesAt(fraction)) return Leave();
        if (leave_.moment.empty() && fraction >= 0.5f && fraction < 1.0f) {
            formLogin.UpdateProgressText(true);  // the line as of this moment in the picture
            Pause(L"mid-update");
            stage_ = Stage::Finishing;
        }
    }

    void OnGameStarted() override {
        if (stage_ != Stage::Done) {
            const ULONGLONG elapsed = GetTickCount64() - navigated_ - paused_;
            Pause(L"game-started");
            std::printf("update and launch: %llu ms from the navigation\n", elapsed);
            stage_ = Stage::Done;
        }
        CGlobalModule::OnGameStarted();
    }

    ULONGLONG leftAt = 0;

private:
    enum class Stage { WaitingForPage, OpeningWindow, Updating, Finishing, Leaving, Done };

    bool StatusIsError() { return formLogin.statusLabel.GetText().find(L"异常") != std::wstring::npos; }
    bool PageDecided() {
        RECT frame{};
        GetWindowRect(formLogin.GetHwnd(), &frame);
        return IsWindowVisible(formLogin.GetHwnd()) && frame.left > -2000;
    }

    // What the page does when the player signs in, or opens one of the other windows instead.
    void SignIn() {
        if (leave_.moment == L"game-window") {
            PostMessageW(formLogin.GetHwnd(), UM_SHOW_GAME_FORM, 0, 0);
            stage_ = Stage::OpeningWindow;
        } else if (leave_.moment == L"social-window") {
            formLogin.thirdLoginUrl = L"http://" + WebHost() + L"/zu2/wd_thirdlogin?otype=qq&server_id=1";
            PostMessageW(formLogin.GetHwnd(), UM_SHOW_THIRD_LOGIN, 0, 0);
            stage_ = Stage::OpeningWindow;
        } else {
            formLogin.view.Navigate(gameLoginUrl_);
            stage_ = Stage::Updating;
        }
    }

    bool WindowOpen() const {
        const CKVForm* form = leave_.moment == L"game-window" ? static_cast<const CKVForm*>(formGame.get())
                                                               : static_cast<const CKVForm*>(formThirdLogin.get());
        return form && IsWindowVisible(form->GetHwnd());
    }

    bool LeavesAt(float progress) const {
        if (leave_.moment == L"progress") return progress > 0.0f && progress < 1.0f;
        return leave_.moment == L"progress-end" && progress >= 1.0f;
    }

    void Leave() {
        stage_ = Stage::Leaving;
        std::printf("left at %s by %s\n", Utf8(leave_.moment).c_str(), Utf8(leave_.by).c_str());
        std::fflush(stdout);
        leftAt = GetTickCount64();
        if (leave_.by == L"close") {
            const RECT& button = formLogin.closeButton.rect;
            const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
            PostMessageW(formLogin.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageW(formLogin.GetHwnd(), WM_LBUTTONUP, 0, at);
        } else if (leave_.by == L"1230") {
            StartProgram(L"\"" + ThisFolder() + L"winctl.exe\" post " + settings.windowClass + L" 1230");
        } else if (leave_.by == L"upgrade") {
            StartVersionCheck();
        }
    }

    void Pause(const wchar_t* name) {
        if (markers_.empty()) return;
        const ULONGLONG start = GetTickCount64();
        if (formLogin.GetHwnd()) UpdateWindow(formLogin.GetHwnd());
        const std::wstring marker = markers_ + name;
        CloseHandle(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        const std::wstring done = marker + L".done";
        for (int i = 0; i < 400 && GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
            // Looking at the queue without taking from it lets what was painted reach the screen.
            MSG peek;
            PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_PAINT);
        }
        paused_ += GetTickCount64() - start;
    }

    std::wstring gameLoginUrl_;
    std::wstring markers_;
    LeavePlan leave_;
    Stage stage_ = Stage::WaitingForPage;
    ULONGLONG navigated_ = 0;
    ULONGLONG paused_ = 0;  // not counted: the screenshots' time
};

// Keeps messages coming while the driver waits for the page.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {}

std::wstring Folder(std::wstring folder) {
    // Folders come as "<folder>\." so that their closing backslash does not escape the quote.
    if (folder.size() > 1 && folder.back() == L'.') folder.pop_back();
    return folder;
}

int AnswerYes(HWND, const std::wstring& text, const std::wstring& caption, UINT type) {
    std::printf("message box: %s: %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
    std::fflush(stdout);
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> positional;
    LeavePlan leave;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--leave" && i + 2 < argc) {
            leave = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 4 && positional.size() != 5) return 2;
    std::wstring programDir = Folder(positional[0]);
    OverrideFoldersForTesting(Folder(positional[1]), ReplaceAll(programDir, L"\\", L"/"));
    OverrideHostsForTesting(positional[2]);
    if (!leave.moment.empty()) SetMessageBoxHandler(AnswerYes);
    DrivenModule app(positional[3], positional.size() == 5 ? Folder(positional[4]) : std::wstring(), leave);
    SetTimer(nullptr, 0, 100, &Tick);
    const int code = LauncherMain(GetModuleHandleW(nullptr), SW_SHOWNORMAL);
    if (app.leftAt != 0) {
        // What the launcher left behind when its main function returned: nothing may run any more.
        std::printf("workers left running: %u\n", static_cast<unsigned>(app.downloader->WorkerCount()));
        std::printf("workers stopped by force: %d\n", app.downloader->ForcedStops());
        std::printf("ended %llu ms after leaving\n", GetTickCount64() - app.leftAt);
    }
    std::printf("launcher exit code: %d\n", code);
    return code;
}
