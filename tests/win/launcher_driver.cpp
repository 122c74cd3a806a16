// Runs the launcher's normal start as the program does and plays the player's part on the login page:
// once the login window has shown what it can of the page, it navigates the window's view to a
// game-login URL, as the page does when the player signs in. Everything after that is the launcher's.
//   kf_launcher_driver PROGRAM_DIR ROAMING_DIR HOST GAME_LOGIN_URL [MARKER_DIR]
// With MARKER_DIR it stops at three moments (error page, mid-update, game started), writes a file of
// that name there and waits up to 20 s for "<name>.done", so that someone can take a screenshot.
// Exits with the launcher's exit code; 2 on bad arguments.
#include <windows.h>

#include <cstdio>

#include "app/build_hosts.h"
#include "app/core/text.h"
#include "app/folders.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "app/messages.h"

namespace {

class DrivenModule : public CGlobalModule {
public:
    DrivenModule(std::wstring gameLoginUrl, std::wstring markers)
        : gameLoginUrl_(std::move(gameLoginUrl)), markers_(std::move(markers)) {}

    bool PreTranslateMessage(MSG& message) override {
        if (stage_ == Stage::WaitingForPage && PageDecided()) {
            Pause(L"error-page");
            std::printf("login window: %s\n", StatusIsError() ? "network-error text (no HTML engine)" : "page shown");
            navigated_ = GetTickCount64();
            paused_ = 0;
            formLogin.view.Navigate(gameLoginUrl_);
            stage_ = Stage::Updating;
        } else if (stage_ == Stage::Updating && message.message == UM_UPDATE_PROGRESS &&
                   FloatFromBits(message.wParam) >= 0.5f && FloatFromBits(message.wParam) < 1.0f) {
            DispatchMessageW(&message);
            formLogin.UpdateProgressText(true);  // the line as of this moment in the picture
            Pause(L"mid-update");
            stage_ = Stage::Finishing;
            return true;
        } else if (message.message == UM_GAME_STARTED && stage_ != Stage::Done) {
            const ULONGLONG elapsed = GetTickCount64() - navigated_ - paused_;
            Pause(L"game-started");
            std::printf("update and launch: %llu ms from the navigation\n", elapsed);
            stage_ = Stage::Done;
        }
        return CGlobalModule::PreTranslateMessage(message);
    }

private:
    enum class Stage { WaitingForPage, Updating, Finishing, Done };

    bool StatusIsError() { return formLogin.statusLabel.GetText().find(L"异常") != std::wstring::npos; }
    bool PageDecided() {
        RECT frame{};
        GetWindowRect(formLogin.GetHwnd(), &frame);
        return IsWindowVisible(formLogin.GetHwnd()) && frame.left > -2000;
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 && argc != 6) return 2;
    std::wstring programDir = Folder(argv[1]);
    OverrideFoldersForTesting(Folder(argv[2]), ReplaceAll(programDir, L"\\", L"/"));
    OverrideHostsForTesting(argv[3]);
    DrivenModule app(argv[4], argc == 6 ? Folder(argv[5]) : std::wstring());
    SetTimer(nullptr, 0, 100, &Tick);
    const int code = LauncherMain(GetModuleHandleW(nullptr), SW_SHOWNORMAL);
    std::printf("launcher exit code: %d\n", code);
    return code;
}
