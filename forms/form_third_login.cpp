/*
 * Runs the social-account login window: a resizable window with round corners, a title bar,
 * borders, close and reload buttons and a page view. Layout places everything from the client size
 * and runs after creation, showing, resizing and every mouse move. The page reaches a script
 * bridge, which the window hands out when the view asks for its external object. HandleSuperCall
 * parses the bridge's result, copies it onto the login window and reports it. It then posts one
 * message that closes this window and another that makes the login window pass the result to its
 * own page.
 */
#include "forms/form_third_login.h"

#include "base/core/text.h"
#include "base/log.h"
#include "forms/forms_host.h"
#include "forms/messages.h"
#include "base/shell.h"
#include "base/strings.h"
#include "browser/core/bridge_input.h"
#include "forms/form_login.h"
#include "telemetry/core/report_urls.h"

namespace {

// The page's text in the system's code page; characters it lacks become its default character.
std::string AnsiOf(const std::wstring& text) {
    std::string ansi;
    ToCodePage(text, CP_ACP, WC_NO_BEST_FIT_CHARS, ansi);
    return ansi;
}

}  // namespace

bool CFormThirdLogin::Create(const std::wstring& url) {
    const LauncherSettings& settings = Settings();
    // No owner is passed, unlike the login window, so the top-most setting below has to be applied
    // to this window by itself.
    if (!CKVForm::Create(settings.windowClass, settings.title, settings.instance, nullptr)) return false;
    // Some style bits are cleared by the mask, and the system menu and minimise box are added.
    SetWindowLongW(window, GWL_STYLE, (GetWindowLongW(window, GWL_STYLE) & 0xFF3AFFFF) | WS_SYSMENU | WS_MINIMIZEBOX);
    // Above the login window, which is top-most when so configured, or the user would not see it.
    if (settings.topMost == 1) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // roundCorners is set before OnSize so the shape is applied; OnSize also runs Layout on
    // controls that AddControls has not yet set up, and Layout runs again at the end of Create.
    roundCorners = true;
    OnSize();
    AddControls();
    // This starting rectangle is replaced by the Layout call at the end of Create.
    view.Create(window, RECT{308, 170, 910, 547}, L"about:blank");
    view.notifier.Subscribe(this, &CFormThirdLogin::OnViewNotify);
    // The page can only reach the bridge after OnViewNotify has handed it out for WN_GET_EXTERNAL.
    bridge.notifier.Subscribe(this, &CFormThirdLogin::HandleSuperCall);
    view.blockNewWindows = true;
    view.Navigate(url);
    Layout();
    return true;
}

void CFormThirdLogin::AddControls() {
    titleBar.LoadPicture(Settings().instance, 223);
    leftBorder.LoadPicture(Settings().instance, 224);
    rightBorder.LoadPicture(Settings().instance, 224);
    bottomBorder.LoadPicture(Settings().instance, 225);
    closeButton.LoadStateImages(Settings().instance, 228, 229, 230);
    reloadButton.LoadStateImages(Settings().instance, 226, 227, 227);
    closeButton.cursor = reloadButton.cursor = HandCursor();
    captionLabel.SetText(L"Duskreach", false);
    captionLabel.SetTextColor(0xFFFFFF, false);
    captionLabel.SetFontSize(14, 0, false);
    captionLabel.SetBold(true, false);
    for (CKVBaseControl* control : std::initializer_list<CKVBaseControl*>{
             &titleBar, &leftBorder, &rightBorder, &bottomBorder, &closeButton, &reloadButton, &captionLabel})
        AddControl(control);
}

void CFormThirdLogin::ShowCentered() {
    if (!window) return;
    // A null window means Create failed or the window is gone, so there is nothing to place.
    const RECT bounds = CenteredBounds();
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    // The size has just changed, so the controls and view are placed again before the window is
    // painted.
    Layout();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

void CFormThirdLogin::Layout() {
    RECT client{};
    GetClientRect(window, &client);
    // For example, with a 800 by 600 client area, a 30-pixel title image, a 30-pixel close image
    // and a 25-pixel reload image: close spans 770 to 800, reload spans 742 to 767, and the view
    // spans 2 to 798 across and 42 to 598 down, ending just above the 2-pixel bottom border.
    const int W = client.right, H = client.bottom, h = titleBar.GetImageHeight();
    titleBar.SetRect(RECT{0, 0, W, 30});
    leftBorder.SetRect(RECT{0, 30, 2, H});
    rightBorder.SetRect(RECT{W - 2, 30, W, H});
    bottomBorder.SetRect(RECT{0, H - 2, W, H});
    const int closeW = closeButton.GetImageWidth(), reloadW = reloadButton.GetImageWidth();
    closeButton.SetRect(RECT{W - closeW, 0, W, closeButton.GetImageHeight()});
    reloadButton.SetRect(RECT{W - closeW - 3 - reloadW, 0, W - closeW - 3, reloadButton.GetImageHeight()});
    captionLabel.SetRect(RECT{10, 5, 210, 25});
    SetWindowPos(view.Window(), nullptr, 2, h + 12, W - 4, H - h - 14, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CFormThirdLogin::OnSize() {
    CKVForm::OnSize();
    // A border drag resizes the window; the controls and the page follow.
    Layout();
}

bool CFormThirdLogin::OnLButtonDown(WPARAM flags, POINT point) {
    // Resize edges are checked before the controls, so a press on the border resizes the window
    // even where a control lies underneath.
    if (HandleResizeBorder(point, true)) return true;
    CKVBaseControl* control = ControlAt(point);
    if (control == &titleBar || control == &captionLabel) {
        SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | 1, 0);
        return true;
    }
    return control ? control->OnLButtonDown(flags, point) : false;
}

bool CFormThirdLogin::OnLButtonUp(WPARAM flags, POINT point) {
    CKVBaseControl* control = ReleaseOnControl(flags, point);
    if (!control) return false;
    if (control == &closeButton) Close();
    else if (control == &reloadButton) view.Refresh();
    return true;
}

bool CFormThirdLogin::OnMouseMove(WPARAM flags, POINT point) {
    const bool handled = CKVForm::OnMouseMove(flags, point);
    // The form handles the move first. The border check then runs with false, and Layout follows
    // so the controls keep up with any size change.
    HandleResizeBorder(point, false);
    Layout();
    return handled;
}

LRESULT CFormThirdLogin::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CKVForm::WindowProc(handle, message, wParam, lParam) == 0) return 0;
    if (message == UM_CLOSE_THIRD_LOGIN) {
        Close();
        return 0;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

bool CFormThirdLogin::PreTranslate(MSG& message) {
    return message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && ForwardPageKey(view, message);
}

void CFormThirdLogin::OnViewNotify(unsigned code, uintptr_t param, intptr_t) {
    switch (code) {
        case WN_GET_EXTERNAL:
            // Not counted: the bridge lives as long as this window.
            *reinterpret_cast<IDispatch**>(param) = &bridge;
            break;
        case WN_TITLE_CHANGE: captionLabel.SetText(L"其它方式", true); break;
        case WN_OPEN_EXTERNAL: OpenUrlInBrowser(view.currentUrl); break;
        case WN_GAME_LOGIN:
        case WN_GAME_LOGIN_DEBUG: {
            Forms().StartUpdate(code == WN_GAME_LOGIN_DEBUG, view.currentUrl);
            // A message box of the update runs other messages: one of them may have closed this window.
            if (!IsWindow(window)) break;
            // The view returns to the login URL, with the same parameter removed that
            // ReloadLoginPage strips.
            std::wstring url = Settings().loginUrl;
            ReplaceAll(url, L"&regtimes=1", L"");
            view.Navigate(url);
            break;
        }
        case WN_REPAIR: Forms().Repair(view.currentUrl); break;
        default: break;
    }
}

void CFormThirdLogin::HandleSuperCall(unsigned command, uintptr_t param, intptr_t) {
    // param points to a wide string that the bridge passes with the call; it is copied here at
    // once.
    const std::wstring text = reinterpret_cast<const wchar_t*>(param);
    ThirdLoginResult result;
    // Only SC_THIRDLOGIN is parsed, and its text is converted to the system code page first; any
    // other command, or text that fails to parse, is ignored.
    const bool taken = command == SC_THIRDLOGIN && ParseThirdLoginResult(AnsiOf(text), &result);
    // The text itself carries the player's account: only whether it was taken goes to the log.
    Log(FormatText(L"social-account page: command %u, %ls", command, taken ? L"result taken" : L"ignored"));
    if (!taken) return;
    CFormLogin& login = Forms().Login();
    login.thirdLogin = result.thirdLogin;
    login.loginAccount = result.loginAccount;
    login.gameUrl = result.gameUrl;
    // otype and serverId come from the login window, which stored them when it opened this window.
    Forms().ReportSocialLogin(login.loginAccount, login.serverId, login.otype, PlatformCode(login.otype));
    // Posted: the page's call returns before this window goes.
    PostMessageW(window, UM_CLOSE_THIRD_LOGIN, 0, 0);
    // Posted after this window's own close message. The login window answers UM_THIRD_LOGIN_RESULT
    // with SendThirdLoginResult, which reads the fields set above.
    PostMessageW(login.GetHwnd(), UM_THIRD_LOGIN_RESULT, 0, 0);
}
