// The shared window procedure of every launcher window, and the message loop with its filter.
#include "base/core/edge_guard.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "forms/messages.h"

namespace {

// A second request while a game window is open brings that one forward rather than orphaning it.
void ShowGameForm(CGlobalModule& app) {
    if (app.formGame && IsWindow(app.formGame->GetHwnd())) {
        app.formGame->BringToFront();
        return;
    }
    app.formGame = std::make_unique<CFormGame>();
    app.formGame->SetRect(RECT{0, 0, 1250, 700});
    app.formGame->Create(app.formLogin.gamePageUrl);
    app.formGame->Maximize();
    ShowWindow(app.formLogin.GetHwnd(), SW_HIDE);
    ShowWindow(app.formBack.GetHwnd(), SW_HIDE);
}

// The window being replaced may be the one whose code is on the stack (a message box of its own runs this
// message): its object is retired, not freed.
void ShowThirdLoginForm(CGlobalModule& app) {
    if (app.formThirdLogin && IsWindow(app.formThirdLogin->GetHwnd()))
        SendMessageW(app.formThirdLogin->GetHwnd(), UM_CLOSE_THIRD_LOGIN, 0, 0);
    app.Retire(std::move(app.formThirdLogin));
    app.formThirdLogin = std::make_unique<CFormThirdLogin>();
    app.formThirdLogin->SetRect(RECT{0, 0, 800, 600});
    app.formThirdLogin->Create(app.formLogin.thirdLoginUrl);
    app.formThirdLogin->ShowCentered();
}

// The game window is going: the login screen comes back with a fresh page.
void RestoreLoginScreen(CGlobalModule& app) {
    // Its window procedure is still on the stack below this message; the object goes later.
    app.Retire(std::move(app.formGame));
    const HWND back = app.formBack.GetHwnd(), login = app.formLogin.GetHwnd();
    app.formLogin.ReloadLoginPage();
    SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    ShowWindow(back, SW_SHOWNA);
    ShowWindow(login, SW_SHOWNA);
    SetForegroundWindow(login);
    app.formLogin.InvalidateControls(false);
}

LRESULT RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows can outlive the application object that made them (a test's, at its end).
    if (!HasApp()) return DefWindowProcW(window, message, wParam, lParam);
    CGlobalModule& app = App();
    if (message == UM_SHOW_GAME_FORM) {
        ShowGameForm(app);
        return 0;
    }
    if (message == UM_SHOW_THIRD_LOGIN) ShowThirdLoginForm(app);
    if (app.formThirdLogin && window == app.formThirdLogin->GetHwnd())
        return app.formThirdLogin->WindowProc(window, message, wParam, lParam);
    if (window == app.formBack.GetHwnd()) return app.formBack.WindowProc(window, message, wParam, lParam);
    if (window == app.formLogin.GetHwnd()) return app.formLogin.WindowProc(window, message, wParam, lParam);
    if (app.formGame && window == app.formGame->GetHwnd()) {
        const LRESULT result = app.formGame->WindowProc(window, message, wParam, lParam);
        // The form cleans up after itself (its tray icon) first; then the login screen comes back.
        if (message != WM_DESTROY) return result;
        RestoreLoginScreen(app);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CatchAtEdge<LRESULT>(0, [&] { return RouteMessage(window, message, wParam, lParam); });
}

int RunMessageLoop() {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) continue;
        if (got == 0) break;
        if (HasApp() && App().PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        // Back at the top: no form's code is on the stack.
        if (HasApp()) App().FreeRetiredForms();
    }
    return static_cast<int>(message.wParam);
}
