/*
 * Runs the in-game window: a skinned title strip of buttons and links above a browser view that
 * shows the game's page. Create builds the window, its controls and the view, subscribing to the
 * view before its first navigation; LayoutGame places everything from the client size whenever the
 * window is activated or resized by Maximize or Restore. Mouse input flows from the form's
 * handlers to Click, view notifications to OnViewNotify, and tray and shell messages through
 * WindowProc. trayData and trayIconAdded are shared by the tray methods, and the icon is removed
 * on WM_DESTROY and on destruction.
 */
#include "forms/form_game.h"

#include <initializer_list>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "forms/forms_host.h"
#include "base/message_box.h"
#include "forms/messages.h"
#include "base/profile.h"
#include "base/shell.h"
#include "forms/form_login.h"
#include "res/resource.h"

// The tray data's size field names its full layout, up to the balloon icon: 956 bytes in a 32-bit
// program, more in a 64-bit one, whose handles are wider.
static_assert(sizeof(NOTIFYICONDATAW) == NOTIFYICONDATAW_V3_SIZE + sizeof(HICON), "the tray data's full layout");

namespace {

// The same id goes into both the add and the delete, since the shell knows an icon by its window
// and id together.
constexpr UINT kTrayIconId = 156;
constexpr COLORREF kLinkText = RGB(244, 223, 160);
constexpr COLORREF kLinkHoverText = RGB(26, 34, 54);
constexpr int kLinkTextHeight = 11;

void SetupButton(CKVButton& button, HMODULE module, int normal, int hover) {
    // The hover picture serves for both of the later states.
    button.LoadStateImages(module, normal, hover, hover);
    button.cursor = HandCursor();
}

// The link pictures carry no lettering: the buttons say where they lead.
void SetupLink(CKVButton& button, HMODULE module, int normal, int hover, const wchar_t* name) {
    SetupButton(button, module, normal, hover);
    button.SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Two characters in an 18-pixel pill: a size below the pill's height less its ring and a breath of
    // room, smoothed (this window has no key colour for smoothed edges to blend with).
    button.SetFontSize(0, kLinkTextHeight, false);
    button.fontQuality = ANTIALIASED_QUALITY;
    button.SetHoverColors(kLinkText, kLinkHoverText, false);
    button.SetText(name, false);
}

// Puts `control` at its picture's size with its right edge at `right`; answers its left edge.
int PlaceLeftOf(CKVButton& control, int right, int top) {
    // Example: a right edge of 900 and a 30-pixel picture give the rectangle 870 to 900, and 870
    // becomes the right edge of the next control.
    const int left = right - control.GetImageWidth();
    control.SetRect(RECT{left, top, right, top + control.GetImageHeight()});
    return left;
}

}  // namespace

UINT TaskbarCreatedMessage() {
    // Registered once on first use; the shell broadcasts this message whenever it recreates the
    // taskbar.
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

// Without this, an icon left behind would outlive its window in the tray.
CFormGame::~CFormGame() { RemoveTrayIcon(); }

bool CFormGame::Create(const std::wstring& url) {
    // A second call does nothing and returns true, even with another URL, so the first page stays.
    if (window) return true;
    const LauncherSettings& settings = Settings();
    if (!CKVForm::Create(settings.windowClass, settings.title, settings.instance, nullptr)) return false;
    // Keeps the bits this mask leaves and adds a system menu and a minimise box, as
    // ApplyFormStyles does with its own mask.
    SetWindowLongW(window, GWL_STYLE, (GetWindowLongW(window, GWL_STYLE) & 0xFF3AFFFF) | WS_SYSMENU | WS_MINIMIZEBOX);
    // An elevated launcher would not hear the shell's news through the message filter otherwise.
    ChangeWindowMessageFilterEx(window, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
    AddControls();
    // The view starts blank at a fixed rectangle; LayoutGame later stretches it under the strip.
    view.Create(window, RECT{308, 170, 910, 547}, L"about:blank");
    // Subscribing before Navigate lets OnViewNotify see the first navigation's events, and new
    // windows are blocked before any page can ask for one.
    view.notifier.Subscribe(this, &CFormGame::OnViewNotify);
    view.blockNewWindows = true;
    view.Navigate(url);
    return true;
}

void CFormGame::AddControls() {
    const HMODULE module = Settings().instance;
    titleStrip.LoadPicture(module, 219);
    SetupButton(closeButton, module, 186, 187);
    SetupButton(minimizeButton, module, 207, 208);
    SetupButton(maximizeButton, module, 205, 206);
    maximizeButton.LoadCheckedImages(module);
    SetupButton(trayButton, module, 184, 185);
    SetupButton(menuButton, module, 217, 218);
    SetupLink(giftCardButton, module, 202, 203, L"礼包");
    SetupLink(officialSiteButton, module, 211, 212, L"官网");
    SetupLink(rechargeButton, module, 213, 214, L"充值");
    SetupLink(serviceButton, module, 215, 216, L"客服");
    logo.LoadPicture(module, 204);
    captionLabel.SetAutoWidth(false, 0);
    captionLabel.SetFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    captionLabel.SetTextColor(0x00FFFF, false);
    captionLabel.SetText(L"Duskreach", false);
    for (CKVBaseControl* control : std::initializer_list<CKVBaseControl*>{
             &titleStrip, &closeButton, &minimizeButton, &maximizeButton, &trayButton, &menuButton, &giftCardButton,
             &officialSiteButton, &rechargeButton, &serviceButton, &logo, &captionLabel})
        AddControl(control);
}

void CFormGame::LayoutGame() {
    // A minimised window has no client area to lay out; activation comes again when it is restored.
    if (IsIconic(window)) return;
    RECT client{};
    GetClientRect(window, &client);
    // With a client width of 1000, the close button ends at 1000 and each system button ends where
    // the last began; the menu sits 20 pixels further left, and each link 5 pixels left of the one
    // before.
    const int W = client.right, H = client.bottom, strip = titleStrip.GetImageHeight();
    titleStrip.SetRect(RECT{0, 0, W, strip});
    int right = W;
    // Right to left: close, maximise, minimise, tray, each one pixel from the top.
    for (CKVButton* button : {&closeButton, &maximizeButton, &minimizeButton, &trayButton})
        right = PlaceLeftOf(*button, right, 1);
    right = PlaceLeftOf(menuButton, right - 20, 5);
    // Right to left after the menu: service, gift card, official site, recharge.
    for (CKVButton* button : {&serviceButton, &giftCardButton, &officialSiteButton, &rechargeButton})
        right = PlaceLeftOf(*button, right - 5, 5);
    logo.SetRect(RECT{5, 2, 5 + logo.GetImageWidth(), logo.GetImageHeight()});
    captionLabel.SetRect(RECT{logo.rect.right + 10, 5, logo.rect.right + 310, 25});
    // The view fills the whole client area below the strip.
    MoveWindow(view.Window(), 0, strip, W, H - strip, TRUE);
    ShowWindow(view.Window(), SW_SHOW);
}

void CFormGame::PlaceAndShow(int x, int y, int width, int height) {
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
    // Layout comes after the move because it reads the new client size.
    LayoutGame();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

void CFormGame::Maximize() {
    // Fills the work area by hand rather than using the system's maximise, so the flag, not the
    // window state, records that the window is maximised.
    const RECT work = WorkArea();
    PlaceAndShow(work.left, work.top, work.right - work.left, work.bottom - work.top);
    maximized = true;
}

void CFormGame::Restore() {
    const RECT bounds = CenteredBounds();
    PlaceAndShow(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    maximized = false;
}

void CFormGame::ToggleMaximized() {
    // The button shows what a click will do: restore while maximised, maximise (its checked look) while not.
    if (maximizeButton.checked != maximized) {
        maximizeButton.checked = maximized;
        maximizeButton.SetState(4, true);
    }
    // The flag flips inside Restore or Maximize, after the window has moved.
    if (maximized) Restore();
    else Maximize();
}

UniqueMenu CFormGame::LoadToolsMenu() const {
    UniqueMenu menu(LoadMenuW(Settings().instance, MAKEINTRESOURCEW(IDR_TOOLS_MENU)));
    // The check mark is read afresh each time the menu loads, so it follows the current setting.
    CheckMenuItem(GetSubMenu(menu.get(), 0), IDM_TOOLS_AUTORUN,
                  MF_BYCOMMAND | (IsRunAtLogon() ? MF_CHECKED : MF_UNCHECKED));
    return menu;
}

UINT CFormGame::TrackMenu(const UniqueMenu& menu, POINT at) {
    // A menu whose owner is not in the foreground stays open when the user clicks elsewhere.
    SetForegroundWindow(window);
    // TPM_RETURNCMD returns the chosen command instead of posting it, and returns 0 when the menu
    // is dismissed.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(GetSubMenu(menu.get(), 0), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    // The usual companion of SetForegroundWindow for menus opened from the tray: the window
    // handles one more message once the menu has closed.
    PostMessageW(window, WM_NULL, 0, 0);
    return command;
}

void CFormGame::ShowToolsMenu() {
    // Opens at the menu button's bottom-left corner, converted to screen coordinates.
    POINT at{menuButton.rect.left, menuButton.rect.bottom};
    ClientToScreen(window, &at);
    // The loaded menu is a temporary that lives until the end of this statement, so it outlasts
    // TrackMenu.
    RunToolsCommand(TrackMenu(LoadToolsMenu(), at));
}

void CFormGame::RunToolsCommand(UINT command) {
    switch (command) {
        case IDM_TOOLS_REFRESH: view.Refresh(); break;
        case IDM_TOOLS_AUTORUN: SetAutorun(!IsRunAtLogon()); break;
        case IDM_TOOLS_CLEAR_CACHE:
            ClearUrlCache();
            ShowMessageBox(window, L"缓存清理完毕！", L"提示", MB_OK);
            break;
        // Zero from a dismissed menu, and any unknown command, does nothing.
        default: break;
    }
}

bool CFormGame::AddTrayIcon() {
    // Cleared and refilled on each add, so a re-add after the shell restarts sends the same data.
    trayData = NOTIFYICONDATAW{};
    // The full structure size, whose layout the static_assert above pins down.
    trayData.cbSize = sizeof trayData;
    trayData.hWnd = window;
    trayData.uID = kTrayIconId;
    trayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayData.uCallbackMessage = UM_TRAY_NOTIFY;
    trayData.hIcon = LoadIconW(Settings().instance, MAKEINTRESOURCEW(IDI_LAUNCHER));
    lstrcpynW(trayData.szTip, L"Duskreach", ARRAYSIZE(trayData.szTip));
    // The flag records whether the add succeeded, and every tray method reads it.
    trayIconAdded = Shell_NotifyIconW(NIM_ADD, &trayData) != FALSE;
    return trayIconAdded;
}

void CFormGame::HideToTray() {
    // A failed add is tried again on each hide.
    if (!trayIconAdded) AddTrayIcon();
    // A hidden window without an icon could never be brought back: it goes to the taskbar instead.
    ShowWindow(window, trayIconAdded ? SW_HIDE : SW_MINIMIZE);
}

void CFormGame::OnTaskbarCreated() {
    // A new shell (Explorer restarted) starts with an empty tray.
    if (!trayIconAdded) return;
    // AddTrayIcon clears the flag when the add fails; a hidden window then goes to the taskbar so
    // that it can still be reached.
    if (!AddTrayIcon() && !IsWindowVisible(window)) ShowWindow(window, SW_MINIMIZE);
}

void CFormGame::RemoveTrayIcon() {
    if (!trayIconAdded) return;
    Shell_NotifyIconW(NIM_DELETE, &trayData);
    trayIconAdded = false;
}

void CFormGame::ShowFromTray(int showCommand) {
    ShowWindow(window, showCommand);
    // The icon exists only while the window is hidden, so it goes as soon as the window shows.
    RemoveTrayIcon();
}

void CFormGame::OnTrayNotify(UINT mouseMessage) {
    // A left release or double click restores the window; a right release opens the tray menu at
    // the pointer.
    if (mouseMessage == WM_LBUTTONUP || mouseMessage == WM_LBUTTONDBLCLK) {
        ShowFromTray(SW_SHOW);
    } else if (mouseMessage == WM_RBUTTONUP) {
        POINT at{};
        GetCursorPos(&at);
        RunTrayCommand(TrackMenu(UniqueMenu(LoadMenuW(Settings().instance, MAKEINTRESOURCEW(IDR_TRAY_MENU))), at));
    }
}

void CFormGame::RunTrayCommand(UINT command) {
    // Exit closes the window only if ConfirmExit agrees.
    if (command == IDM_TRAY_OPEN) ShowFromTray(SW_SHOWNORMAL);
    else if (command == IDM_TRAY_EXIT && ConfirmExit(window)) Close();
}

std::wstring CFormGame::LinkUrl(const CKVBaseControl* control) const {
    if (control == &serviceButton) return L"http://" + WebHost() + L"/";
    if (control == &officialSiteButton) return L"https://" + PortalHost() + L"/dusk/";
    if (control == &giftCardButton) return L"https://" + WebHost() + L"/getcard_577.html";
    // Any other control has no link, and Click then does nothing.
    if (control != &rechargeButton) return std::wstring();
    const LauncherSettings& settings = Settings();
    // Example: pay server s1 and user u1 give
    // ".../select.php?gamename=dusk&gameserver=s1&username=u1".
    return L"http://" + WebHost() + L"/select.php?" +
           FormatText(L"gamename=dusk&gameserver=%ls&username=%ls", settings.payServer.c_str(), settings.payUser.c_str());
}

bool CFormGame::IsTitle(const CKVBaseControl* control) const {
    // The logo lies on the strip and counts as part of it.
    return control && (control == &titleStrip || control == &captionLabel || control == &logo);
}

bool CFormGame::OnLButtonDown(WPARAM flags, POINT point) {
    CKVBaseControl* control = ControlAt(point);
    if (IsTitle(control)) {
        // A maximised window stays where it is.
        if (!maximized) SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | 1, 0);
        return true;
    }
    // Outside the title, the control under the point takes the press, or the form does when there
    // is none.
    return control ? control->OnLButtonDown(flags, point) : CKVForm::OnLButtonDown(flags, point);
}

bool CFormGame::OnLButtonUp(WPARAM flags, POINT point) {
    CKVBaseControl* control = ReleaseOnControl(flags, point);
    // A release counts as a click only when ReleaseOnControl answers it with a control.
    if (control) Click(control);
    return control != nullptr;
}

bool CFormGame::OnLButtonDblClk(WPARAM, POINT point) {
    // Double clicks anywhere but the title are left unhandled.
    if (!IsTitle(ControlAt(point))) return false;
    ToggleMaximized();
    return true;
}

void CFormGame::Click(CKVBaseControl* control) {
    if (control == &minimizeButton) {
        ShowWindow(window, SW_MINIMIZE);
    } else if (control == &maximizeButton) {
        ToggleMaximized();
    } else if (control == &closeButton) {
        // The default button is No, so pressing Enter does not end the game.
        if (ShowMessageBox(window, L"正在游戏中，确认退出？", L"提示", MB_YESNO | MB_DEFBUTTON2) == IDYES) Close();
    } else if (control == &trayButton) {
        HideToTray();
    } else if (control == &menuButton) {
        ShowToolsMenu();
    } else {
        const std::wstring url = LinkUrl(control);
        if (!url.empty()) OpenUrlInBrowser(url);
    }
}

// Each activation lays the window out again, which also brings it up to date after a restore from
// minimised.
void CFormGame::OnActivate() { LayoutGame(); }

void CFormGame::OnViewNotify(unsigned code, uintptr_t, intptr_t source) {
    switch (code) {
        case WN_BEFORE_NAVIGATE:
            // The window closes only when the view's current URL carries wd_returnlogin=1.
            if (view.currentUrl.find(L"wd_returnlogin=1") == std::wstring::npos) break;
            // The control is inside its own event: the window, and the control with it, goes once it has returned.
            view.cancelNavigation = true;
            PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        case WN_TITLE_CHANGE: {
            // The title arrives in the third argument, not the second; a null title shows as
            // empty.
            const auto* title = reinterpret_cast<const wchar_t*>(source);
            captionLabel.SetText(title ? title : L"", true);
            break;
        }
        // The URL the view recorded opens in the outside browser.
        case WN_OPEN_EXTERNAL: OpenUrlInBrowser(view.currentUrl); break;
        default: break;
    }
}

LRESULT CFormGame::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_TRAY_NOTIFY) {
        // The tray passes the mouse message in lParam.
        OnTrayNotify(static_cast<UINT>(lParam));
        return 0;
    }
    // The taskbar message's number is known only at run time, so it is compared here rather than
    // dispatched by the form.
    if (message == TaskbarCreatedMessage()) {
        OnTaskbarCreated();
        return 0;
    }
    // The icon goes before the form handles destruction, and the message still reaches the form
    // afterwards.
    if (message == WM_DESTROY) RemoveTrayIcon();
    if (CKVForm::WindowProc(handle, message, wParam, lParam) == 0) return 0;
    return DefWindowProcW(handle, message, wParam, lParam);
}

// True when the browser control translated the message itself.
bool CFormGame::PreTranslate(MSG& message) { return view.PreTranslate(&message) != 0; }
