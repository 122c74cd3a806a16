// The launcher's main window: a colour-keyed window over the background that shows the operator's login
// page, the update's progress line and version label, and the minimise, close, reload and repair
// buttons. It reacts to the page's navigations and to the update's messages; its destruction ends the
// program.
#pragma once

#include <cstdint>
#include <mutex>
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

    // The version label's text; may be set from any thread.
    void SetVersionText(const std::wstring& text);
    std::wstring VersionText() const;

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
    void OnUpdateProgress(float fraction, float newRate);
    void Retry();
    void StayAboveBackground();

    mutable std::mutex versionLock_;
    std::wstring versionText_ = L"[版本]v1.01";
    DWORD lastTextTick_ = 0;
    bool textShown_ = false;
};

// "Leave the game?" with No as the default; true for Yes.
bool ConfirmExit(HWND owner);

// The page's share of the keyboard: key releases, and presses of the editing shortcuts, Tab, Enter and
// Delete, go to `view`; true when it consumed the message.
bool ForwardPageKey(CBrowserView& view, MSG& message);
