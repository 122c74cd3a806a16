// The launcher's main window: a colour-keyed window over the background that shows the operator's login
// page, the update's progress line and version label, and the minimise, close, reload and repair
// buttons. It reacts to the page's navigations and shows the update's news; its destruction ends the
// program. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "browser/browser_view.h"
#include "ui/kv_form.h"
#include "ui/kv_image.h"
#include "ui/kv_label.h"

class CFormLogin : public CKVForm {
public:
    using CKVForm::Create;
    // The window, its controls and the view on the login page.
    bool Create();
    // The window alone, never shown: the report and show-desktop starts need only its messages.
    bool CreateWindowOnly();

    bool OnLButtonDown(WPARAM flags, POINT point) override;
    bool OnLButtonUp(WPARAM flags, POINT point) override;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& message) override;

    // Into view: the page (error: the retry text instead), centred unless the user has retried.
    void ShowState(bool error);
    void ReloadLoginPage();
    void OpenServerList();
    // Hands the stored social-account result to the login page.
    void SendThirdLoginResult();
    // The progress line; unless forced, at most once every 60 ms.
    void UpdateProgressText(bool force);
    void OnViewNotify(unsigned code, uintptr_t param, intptr_t source);

    // The update's bar and line: the share done (clamped to 0..1) and the transfer rate in KB/s.
    void OnUpdateProgress(float fraction, float newRate);
    // The line's text (the file just installed) and rate.
    void OnUpdateStatus(const std::wstring& text, float newRate);
    void SetVersionText(const std::wstring& text);
    const std::wstring& VersionText() const { return versionText_; }

    CKVImage background;
    CKVButton closeButton, minimizeButton, reloadButton, repairButton;
    CBrowserView view;
    CKVLabel statusLabel;
    CKVProgressBar progressBar;
    CKVLabel progressLabel;
    bool retried = false;
    std::wstring gamePageUrl;
    std::wstring thirdLoginUrl;
    std::string thirdLogin, loginAccount;
    std::wstring otype, serverId;
    bool reloading = false;
    std::string gameUrl;
    std::wstring statusText;
    float rate = 0.0f;
    float progress = 0.0f;  // the latest fraction received, which the bar follows in steps
    CKVLabel versionLabel;
    DWORD (*tickSource)() = nullptr;  // the progress line's millisecond clock; null: the system's

private:
    void AddControls();
    void Click(CKVBaseControl* control);
    void Retry();
    void StayAboveBackground();

    std::wstring versionText_ = L"[版本]v1.01";
    DWORD lastTextTick_ = 0;
    bool textShown_ = false;
};

// "Leave the game?" with No as the default; true for Yes.
bool ConfirmExit(HWND owner);

// The page's share of the keyboard: key releases, and presses of the editing shortcuts, Tab, Enter and
// Delete, go to `view`; true when it consumed the message.
bool ForwardPageKey(CBrowserView& view, MSG& message);
