/*
 * Builds the launcher's login window and reacts to its login page. Create makes a colour-keyed
 * window owned by the background, adds the picture controls, and loads the login page into a view
 * that starts off-screen. OnViewNotify turns the page's notifications into actions: showing the
 * window (ShowState, then the background, then StayAboveBackground), starting the version check,
 * update or repair, or opening the social-account window through a posted message. The retried and
 * reloading flags, set by Retry and ReloadLoginPage, change how later notifications are handled.
 */
#include "forms/form_login.h"

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "forms/forms_host.h"
#include "base/message_box.h"
#include "forms/messages.h"
#include "base/profile.h"
#include "base/shell.h"
#include "browser/script_call.h"
#include "forms/form_back.h"

namespace {

constexpr wchar_t kNetworkError[] = L"检测到您的网络异常，点击这里重试！";
constexpr wchar_t kExitQuestion[] = L"此操作將退出遊戲，是否繼續？";
constexpr COLORREF kProgressColour = 0x439BCC;

// Gives a button its normal, hover and pressed pictures from the module's resources, its place and
// a hand cursor; alphaCutOff goes into alphaThreshold unchanged.
void SetupButton(CKVButton& button, HMODULE module, int normal, int hover, int pressed, const RECT& rect,
                 float alphaCutOff) {
    button.alphaThreshold = alphaCutOff;
    button.LoadStateImages(module, normal, hover, pressed);
    button.SetRect(rect);
    button.cursor = HandCursor();
}

void SetupSmallLabel(CKVLabel& label, const RECT& rect, UINT align) {
    // An aligned label has a fixed width; set the format before anything measures the text.
    label.SetFormat(align | DT_SINGLELINE | DT_VCENTER);
    label.fontQuality = NONANTIALIASED_QUALITY;
    label.SetTextColor(kProgressColour, false);
    label.SetFontSize(14, 0, false);
    label.SetRect(rect);
    label.cursor = HandCursor();
}

}  // namespace

bool ConfirmExit(HWND owner) {
    return ShowMessageBox(owner, kExitQuestion, L"提示", MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// The background window is passed as the owner, which keeps this window above it; Create builds on
// this call, so both ways of starting share one window setup.
bool CFormLogin::CreateWindowOnly() {
    const LauncherSettings& settings = Settings();
    return CKVForm::Create(settings.windowClass, settings.title, settings.instance, Forms().Background().GetHwnd());
}

bool CFormLogin::Create() {
    const LauncherSettings& settings = Settings();
    if (!CreateWindowOnly()) return false;
    ApplyFormStyles(window, settings.topMost == 1);
    // Pixels in kKeyColour are not drawn and let clicks through, so the window takes the shape of
    // its pictures.
    SetLayeredWindowAttributes(window, kKeyColour, 0, LWA_COLORKEY);
    AddControls();
    // The view starts off-screen on a blank page and stays there until ShowState moves it into
    // place.
    view.Create(window, RECT{-100, -100, -50, -50}, L"about:blank");
    view.blockNewWindows = true;
    view.noScroll = false;
    view.notifier.Subscribe(this, &CFormLogin::OnViewNotify);
    // Subscribed before navigating, so every notification of the login page's load reaches
    // OnViewNotify.
    view.Navigate(settings.loginUrl);
    view.FocusDocument();
    return true;
}

void CFormLogin::AddControls() {
    const HMODULE module = Settings().instance;
    background.LoadPicture(module, 183);
    background.insets = Insets{5, 5, 5, 5};
    background.SetRect(RECT{0, 0, 1239, 791});
    SetupButton(minimizeButton, module, 192, 193, 193, RECT{1007, 112, 1035, 140}, 0);
    SetupButton(closeButton, module, 188, 189, 189, RECT{1036, 106, 1070, 140}, 0);
    SetupButton(reloadButton, module, 233, 234, 235, RECT{1060, 480, 1130, 548}, 200);
    SetupButton(repairButton, module, 236, 237, 238, RECT{1060, 560, 1128, 628}, 200);
    statusLabel.fontQuality = NONANTIALIASED_QUALITY;
    statusLabel.SetRect(RECT{557, 319, 877, 345});
    statusLabel.SetTextColor(0x00FFFF, false);
    statusLabel.SetUnderline(true, false);
    statusLabel.SetFontSize(26, 0, false);
    statusLabel.cursor = HandCursor();
    progressBar.alphaThreshold = 200;
    try {
        progressBar.LoadImages(module);
    } catch (const std::exception&) {
        // A program without its bar pictures still runs; the bar just stays empty.
    }
    progressBar.SetRect(RECT{470, 555, 970, 575});
    progressBar.backgroundInsets = Insets{12, 27, 15, 4};
    progressBar.barInsets = Insets{30, 27, 0, 4};
    // The bar starts full; OnUpdateProgress moves it once the update reports its share.
    progressBar.progress = 1.0f;
    // Both labels share one row: the progress line is right-aligned at the right end and the
    // version text is left-aligned at the left.
    SetupSmallLabel(progressLabel, RECT{770, 535, 975, 555}, DT_RIGHT);
    SetupSmallLabel(versionLabel, RECT{490, 535, 690, 555}, DT_LEFT);
    versionLabel.SetText(VersionText(), false);
    for (CKVBaseControl* control : std::initializer_list<CKVBaseControl*>{
             &background, &closeButton, &minimizeButton, &reloadButton, &repairButton, &statusLabel, &progressBar,
             &progressLabel, &versionLabel})
        AddControl(control);
}

void CFormLogin::ShowState(bool error) {
    const bool topMost = Settings().topMost == 1;
    SetTaskbarButton(window, false, topMost);
    if (error) {
        // On error the view is parked off-screen at 50 by 50, so only the retry text in
        // statusLabel is seen in the page's place.
        MoveWindow(view.Window(), -100, -100, 50, 50, FALSE);
        statusLabel.SetText(kNetworkError, true);
        statusLabel.cursor = HandCursor();
    } else {
        MoveWindow(view.Window(), 405, 140, 625, 384, FALSE);
    }
    // Until the user retries, the window is hidden before CenterOnWorkArea places it. After a
    // retry it stays shown, and retried is also passed to CenterOnWorkArea.
    if (!retried) ShowWindow(window, SW_HIDE);
    CenterOnWorkArea(*this, topMost, retried);
    // Shown without redrawing: what was painted off-screen may not have been kept.
    InvalidateRect(window, nullptr, FALSE);
}

void CFormLogin::StayAboveBackground() {
    // Windows keeps an owned window above its owner. Some hosts do not carry it along when the owner is
    // raised, and restack it only when its place in the order really changes: a step out of the top and
    // back does that, and changes nothing where the order was right. A top-most window never steps
    // through the other band: made non-top-most, it would take its owner out of the top-most band too.
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (Settings().topMost == 1) {
        SetWindowPos(window, Forms().Background().GetHwnd(), 0, 0, 0, 0, flags);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
    } else {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    }
}

// While reloading is set, OnViewNotify ignores navigation errors and the first-page notification,
// so a reload does not show, move or recentre the window again.
void CFormLogin::ReloadLoginPage() {
    reloading = true;
    std::wstring url = Settings().loginUrl;
    // Every occurrence of that parameter is removed from a copy; the stored login URL keeps it.
    ReplaceAll(url, L"&regtimes=1", L"");
    view.Navigate(url);
}

void CFormLogin::OpenServerList() {
    view.Navigate(L"http://" + PortalHost() + L"/zu2/launcher/?do=server_list&cid=102&scid=zu2_wdzc");
}

// The three fields were filled by the social-account window's HandleSuperCall before it posted
// UM_THIRD_LOGIN_RESULT to this window.
void CFormLogin::SendThirdLoginResult() {
    CallWebSuperCall(view, ThirdLoginResultText(thirdLogin, loginAccount, gameUrl));
}

void CFormLogin::OnViewNotify(unsigned code, uintptr_t, intptr_t) {
    FormsHost& host = Forms();
    switch (code) {
        case WN_DOCUMENT_COMPLETE:
            host.ReportActive();
            // The value is written only when it is not already 1, so repeated page loads do not
            // rewrite the file.
            if (ReadIniInt(L"Common", L"ActiveCount", 0) != 1) WriteIniString(L"Common", L"ActiveCount", L"1");
            break;
        case WN_NAVIGATE_ERROR:
            if (reloading) break;
            // The failing URL is stored under Error/ErrorUrl before the error text is shown.
            WriteIniString(L"Error", L"ErrorUrl", view.currentUrl);
            ShowState(true);
            host.Background().ShowBackground(retried);
            // Restacked after ShowBackground, so the login window comes back above the background
            // that was just shown.
            StayAboveBackground();
            break;
        case WN_FIRST_PAGE_SHOWN:
            if (reloading) break;
            ShowState(false);
            host.Background().ShowBackground(retried);
            StayAboveBackground();
            // The version check starts only after the page has loaded, not on the error path.
            host.StartVersionCheck();
            break;
        case WN_OPEN_EXTERNAL:
            // Only pages whose URL contains wd_thirdlogin open the social-account window; any
            // other page goes to the system browser.
            if (view.currentUrl.find(L"wd_thirdlogin") == std::wstring::npos) {
                OpenUrlInBrowser(view.currentUrl);
                break;
            }
            // otype and server_id are kept for HandleSuperCall's report. The window is requested
            // by a posted message, so it opens from the message loop after this notification
            // returns.
            otype = GetQueryValue(view.currentUrl, L"otype");
            serverId = GetQueryValue(view.currentUrl, L"server_id");
            thirdLoginUrl = view.currentUrl;
            PostMessageW(window, UM_SHOW_THIRD_LOGIN, 0, 0);
            break;
        case WN_GAME_LOGIN:
        case WN_GAME_LOGIN_DEBUG:
            // Both codes start the update, with the debug flag set only for WN_GAME_LOGIN_DEBUG;
            // the view then moves on to the server list.
            host.StartUpdate(code == WN_GAME_LOGIN_DEBUG, view.currentUrl);
            OpenServerList();
            break;
        case WN_REPAIR: host.Repair(view.currentUrl); break;
        default: break;
    }
}

bool CFormLogin::OnLButtonDown(WPARAM flags, POINT point) {
    CKVBaseControl* control = ControlAt(point);
    // A press on empty space or on the background picture starts a system move, so the whole
    // window can be dragged.
    if (!control || control == &background) {
        SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | 1, 0);
        return true;
    }
    return control->OnLButtonDown(flags, point);
}

bool CFormLogin::OnLButtonUp(WPARAM flags, POINT point) {
    CKVBaseControl* control = ReleaseOnControl(flags, point);
    if (control) Click(control);
    return control != nullptr;
}

void CFormLogin::Click(CKVBaseControl* control) {
    if (control == &minimizeButton) {
        // The owner is minimised, not this window; Windows hides owned windows along with their
        // owner.
        ShowWindow(Forms().Background().GetHwnd(), SW_MINIMIZE);
    } else if (control == &closeButton) {
        if (ConfirmExit(window)) Close();
    } else if (control == &reloadButton) {
        ReloadLoginPage();
    } else if (control == &repairButton) {
        Forms().Repair(L"");
    } else if (control == &statusLabel && statusLabel.GetText().find(L"异常") != std::wstring::npos) {
        Retry();
    }
}

// Setting retried makes the next ShowState leave the window shown. The arrow cursor shows the
// label cannot be clicked while the check runs.
void CFormLogin::Retry() {
    retried = true;
    view.Navigate(Settings().loginUrl);
    statusLabel.SetText(L"正在检测您的网络环境，请稍后...", true);
    statusLabel.cursor = LoadCursorW(nullptr, IDC_ARROW);
}
