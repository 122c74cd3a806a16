// The window for playing the game as a web page, shown on request from outside the launcher: a title
// strip with the window buttons, a tools menu, the operator's links and a tray button over a view that
// fills the rest. Its destruction brings the login screen back.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/unique_handle.h"
#include "browser/browser_view.h"
#include "res/resource.h"  // the menus' commands
#include "ui/kv_form.h"
#include "ui/kv_image.h"
#include "ui/kv_label.h"

// The message the shell sends every top-level window when it (re)starts with an empty tray.
UINT TaskbarCreatedMessage();

class CFormGame : public CKVForm {
public:
    using CKVForm::Create;
    ~CFormGame() override;

    // The window of the shared class with its controls and its view on `url`, not yet shown.
    bool Create(const std::wstring& url);
    void LayoutGame();
    // Fills the work area and shows the window.
    void Maximize();
    // Centres the window on the work area at the form's own size and shows it.
    void Restore();
    // What the maximise button and a double-click on the title do.
    void ToggleMaximized();

    // The tools menu with "run at logon" checked when the value exists.
    UniqueMenu LoadToolsMenu() const;
    void ShowToolsMenu();
    void RunToolsCommand(UINT command);
    // The tray button: hides the window behind a tray icon, or minimises it when the shell takes none.
    void HideToTray();
    // The shell restarted: a window that lives in the tray gets its icon back, or the taskbar when the
    // shell takes none.
    void OnTaskbarCreated();
    void OnTrayNotify(UINT mouseMessage);
    void RunTrayCommand(UINT command);

    bool OnLButtonDown(WPARAM flags, POINT point) override;
    bool OnLButtonUp(WPARAM flags, POINT point) override;
    bool OnLButtonDblClk(WPARAM flags, POINT point) override;
    void OnActivate() override;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& message) override;
    void OnViewNotify(unsigned code, uintptr_t param, intptr_t source);

    CKVImage titleStrip;
    CKVButton closeButton, minimizeButton, maximizeButton, trayButton, menuButton;
    CKVButton giftCardButton, officialSiteButton, rechargeButton, serviceButton;
    CKVImage logo;
    CKVLabel captionLabel;
    CBrowserView view;
    NOTIFYICONDATAW trayData{};
    bool trayIconAdded = false;
    bool maximized = false;

private:
    void AddControls();
    void PlaceAndShow(int x, int y, int width, int height);
    bool IsTitle(const CKVBaseControl* control) const;
    // The page a link button opens in the system browser; empty for other controls.
    std::wstring LinkUrl(const CKVBaseControl* control) const;
    void Click(CKVBaseControl* control);
    void ShowFromTray(int showCommand);
    // Adds the tray icon; whether the shell took it.
    bool AddTrayIcon();
    void RemoveTrayIcon();
    // Shows the first submenu of `menu` at `at` (screen) and returns the command chosen.
    UINT TrackMenu(const UniqueMenu& menu, POINT at);
};
