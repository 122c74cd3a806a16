// The child window that shows a web page inside a launcher window: hosts the browser control, applies
// the launcher's navigation rules and reports what the owner cares about through its notifier.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "browser/browser_site.h"
#include "browser/core/web_notify.h"

constexpr UINT WM_FORWARDMSG = 0x037F;

class CBrowserView : private BrowserSiteEvents {
public:
    static constexpr DWORD kNotConnected = 0xFEFEFEFE;

    CBrowserView() = default;
    CBrowserView(const CBrowserView&) = delete;
    CBrowserView& operator=(const CBrowserView&) = delete;
    virtual ~CBrowserView();

    // A child of `parent` at `rect` (parent client coordinates) showing `url`; null on failure.
    HWND Create(HWND parent, const RECT& rect, const wchar_t* url);
    // Navigates the control; a non-empty body is posted as a form, up to its first zero byte.
    bool Navigate(const std::wstring& url, const char* postBody = nullptr);
    void Refresh();
    // Closes the view and lets go of the control; for the end of the process, before COM ends. Never
    // from inside one of the control's own events.
    void ReleaseControl();
    // The script object of the current top-level document (the caller releases it), or null.
    IDispatch* GetDocumentScript();
    void FocusDocument();
    // Lets the control translate keyboard and mouse messages for its own windows; nonzero when it did.
    virtual LRESULT PreTranslate(MSG* message);

    HWND Window() const { return window_; }
    IWebBrowser2* Browser() const { return host_ ? host_->Browser() : nullptr; }

    HWND window_ = nullptr;
    DWORD eventCookie = kNotConnected;
    CWebNotify notifier;
    bool awaitingFirstComplete = false;
    IDispatch* topBrowser = nullptr;  // not owned: only compared
    std::wstring currentUrl;
    bool noScroll = true;
    bool cancelNavigation = false;
    bool blockNewWindows = false;
    bool newWindowPending = false;
    // Tests put a page's script object here, since their control shows no page.
    IDispatch* scriptStandIn = nullptr;

private:
    static LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void OnDestroy();
    void Fire(unsigned code, uintptr_t param = 0);
    IDispatch* CurrentDocument() const;
    // Asks the control for `url`; the view's own navigation to it.
    bool Load(const std::wstring& url, const char* postBody);
    // Whether `browser` is the control itself rather than one of its frames (COM identity).
    bool IsTopLevel(IDispatch* browser) const;

    void OnBeforeNavigate(IDispatch* browser, const wchar_t* url, VARIANT_BOOL* cancel) override;
    void OnNavigateComplete(IDispatch* browser, const wchar_t* url) override;
    void OnDocumentComplete(IDispatch* browser) override;
    void OnNavigateError(HRESULT status, VARIANT_BOOL* cancel) override;
    void OnNewWindow(const wchar_t* url, const wchar_t* context, VARIANT_BOOL* cancel) override;
    void OnTitleChange(const wchar_t* title) override;
    void OnGetExternal(IDispatch** external) override;
    bool NoScroll() const override { return noScroll; }

    std::unique_ptr<BrowserHost> host_;
    // The host of the pages the launcher navigates to, and of the top-level document shown now.
    std::wstring operatorHost_;
    std::wstring documentHost_;
};
