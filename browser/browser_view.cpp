/*
 * Puts the WebBrowser control in a child window of its own and turns the control's events into
 * notifications for the view's owner. Create registers the window class once per module instance,
 * and the window finds its CBrowserView through the pointer passed at creation. On WM_CREATE the
 * view creates a BrowserHost with itself as the event receiver and navigates to the window text.
 * Navigation events are judged by OriginOf, DecideNavigation and MayOpenNewWindow against the
 * operator's host and the current document's host, which Navigate and OnNavigateComplete keep up
 * to date. WM_DESTROY shuts the host, WM_NCDESTROY unlinks the window, and messages arriving after
 * that reach only DefWindowProcW.
 */
#include "browser/browser_view.h"

#include <mshtml.h>

#include <cstring>

#include "base/build_hosts.h"
#include "base/core/edge_guard.h"
#include "base/core/web_url.h"
#include "base/unique_com.h"
#include "browser/core/url_rules.h"

namespace {

constexpr wchar_t kViewClass[] = L"KivoFerryBrowserView";

void RegisterViewClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    // An existing class is kept, so the first procedure registered for the instance stays in use.
    if (GetClassInfoExW(instance, kViewClass, &existing)) return;
    WNDCLASSEXW viewClass = {};
    viewClass.cbSize = sizeof viewClass;
    viewClass.lpfnWndProc = procedure;
    viewClass.hInstance = instance;
    viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = kViewClass;
    RegisterClassExW(&viewClass);
}

}  // namespace

CBrowserView::~CBrowserView() { ReleaseControl(); }

void CBrowserView::ReleaseControl() {
    // DestroyWindow runs WM_DESTROY, which shuts the host, before host_ is released below.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    host_.reset();
}

HWND CBrowserView::Create(HWND parent, const RECT& rect, const wchar_t* url) {
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    RegisterViewClass(instance, &CBrowserView::ViewProc);
    // The window text carries the first URL to OnCreate. `this` becomes lpCreateParams, and
    // window_ is set from WM_NCCREATE on, so it is already valid when this call returns.
    CreateWindowExW(0, kViewClass, url, WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent, nullptr, instance, this);
    // The control is told not to register as a drop target, so files dropped on it are not opened
    // by the control.
    if (window_ && Browser()) Browser()->put_RegisterAsDropTarget(VARIANT_FALSE);
    return window_;
}

LRESULT CALLBACK CBrowserView::ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The view pointer is stored from WM_NCCREATE on. Any earlier message finds no user data and
    // goes straight to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* view = static_cast<CBrowserView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        view->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<CBrowserView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!view) return DefWindowProcW(window, message, wParam, lParam);
    // If a handler throws, the message returns 0 and the exception does not unwind through the
    // system.
    return CatchAtEdge<LRESULT>(0, [&] { return view->HandleMessage(message, wParam, lParam); });
}

LRESULT CBrowserView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
            // OnCreate runs after the default handling, so the window is fully made when the
            // control is put into it.
            OnCreate();
            return result;
        }
        case WM_SIZE:
            if (host_) {
                RECT client;
                GetClientRect(window_, &client);
                host_->Resize(client);
            }
            return 0;
        case WM_SETFOCUS: {
            const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
            // Gives keyboard focus on to the page's own window, so that keys reach the document.
            FocusDocument();
            return result;
        }
        case WM_FORWARDMSG:
            // Sent by PreTranslate. TRUE tells the sender that the control consumed the message.
            return host_ && host_->TranslateAccelerator(reinterpret_cast<MSG*>(lParam)) ? TRUE : FALSE;
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_NCDESTROY:
            // Unlinking the pointer here means that any later message is passed to DefWindowProcW
            // without touching the view.
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void CBrowserView::OnCreate() {
    // WS_CLIPCHILDREN keeps the view from painting over the control's child windows.
    SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_CLIPCHILDREN);
    host_ = BrowserHost::Create(window_, this);
    if (!host_) return;
    eventCookie = host_->EventCookie();
    // The control starts on the page named by the window text, as a plain navigation of its own.
    wchar_t first[2048] = {};
    // The text is read into a zeroed buffer and cut at 2047 characters. An empty title means
    // about:blank.
    GetWindowTextW(window_, first, 2048);
    UniqueVariant url(first[0] ? first : L"about:blank");
    host_->Browser()->Navigate2(url.get(), nullptr, nullptr, nullptr, nullptr);
}

void CBrowserView::OnDestroy() {
    if (host_) host_->Shut();
    // eventCookie shows that events are no longer connected.
    eventCookie = kNotConnected;
}

bool CBrowserView::Navigate(const std::wstring& url, const char* postBody) {
    // The launcher's own page is the operator's, and so is every page of its host.
    const std::wstring operatorHost = operatorHost_, documentHost = documentHost_;
    // Both hosts are set to the new URL's host before Load, so the navigation it starts is judged
    // as the operator's own.
    operatorHost_ = documentHost_ = UrlHost(url);
    if (Load(url, postBody)) return true;
    // On failure, both hosts go back to what they were before this call.
    operatorHost_ = operatorHost;
    documentHost_ = documentHost;
    return false;
}

bool CBrowserView::Load(const std::wstring& url, const char* postBody) {
    IWebBrowser2* browser = Browser();
    if (!browser) return false;
    currentUrl = url;
    UniqueVariant target(url.c_str());
    UniqueVariant empty;
    // A non-empty body goes out as a form post with its content type header.
    if (postBody && *postBody) {
        UniqueVariant body = UniqueVariant::Bytes(postBody);
        UniqueVariant headers(L"Content-Type: application/x-www-form-urlencoded\r\n");
        browser->Navigate2(target.get(), empty.get(), empty.get(), body.get(), headers.get());
    } else if (FAILED(browser->Navigate2(target.get(), empty.get(), empty.get(), empty.get(), empty.get()))) {
        return false;
    }
    // Silent mode suppresses the control's own dialogs.
    browser->put_Silent(VARIANT_TRUE);
    // The next completed navigation to a page other than about:blank becomes the view's top
    // browser and fires WN_FIRST_PAGE_SHOWN.
    awaitingFirstComplete = true;
    topBrowser = nullptr;
    return true;
}

void CBrowserView::Refresh() {
    if (IWebBrowser2* browser = Browser()) browser->Refresh();
}

IDispatch* CBrowserView::CurrentDocument() const {
    IWebBrowser2* browser = Browser();
    IDispatch* document = nullptr;
    // get_Document hands back a reference, so the caller owns the result and must release it.
    // Callers here adopt it with reset.
    if (browser && FAILED(browser->get_Document(&document))) document = nullptr;
    return document;
}

IDispatch* CBrowserView::GetDocumentScript() {
    // When scriptStandIn is set, it is returned instead of the document's script, with a reference
    // added so the caller owns it either way.
    if (scriptStandIn) {
        scriptStandIn->AddRef();
        return scriptStandIn;
    }
    ComPtr<IDispatch> document;
    document.reset(CurrentDocument());
    ComPtr<IHTMLDocument> html = document.As<IHTMLDocument>(IID_IHTMLDocument);
    IDispatch* script = nullptr;
    if (!html || FAILED(html->get_Script(&script))) return nullptr;
    return script;
}

void CBrowserView::FocusDocument() {
    ComPtr<IDispatch> document;
    document.reset(CurrentDocument());
    ComPtr<IHTMLDocument2> html = document.As<IHTMLDocument2>(IID_IHTMLDocument2);
    ComPtr<IHTMLWindow2> window;
    if (html && SUCCEEDED(html->get_parentWindow(window.put())) && window) window->focus();
}

LRESULT CBrowserView::PreTranslate(MSG* message) {
    const bool keyboard = message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST;
    // Keyboard messages and mouse messages up to 0x020E are the only ones forwarded.
    const bool mouse = message->message >= WM_MOUSEFIRST && message->message <= 0x020E;
    if (!window_ || !(keyboard || mouse)) return 0;
    // Only messages for the view or one of its descendants, such as the control's windows, are
    // offered to the control.
    if (message->hwnd != window_ && !IsChild(window_, message->hwnd)) return 0;
    return SendMessageW(window_, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(message));
}

void CBrowserView::Fire(unsigned code, uintptr_t param) { notifier.Fire(code, param, reinterpret_cast<intptr_t>(this)); }

bool CBrowserView::IsTopLevel(IDispatch* browser) const {
    IWebBrowser2* own = Browser();
    if (!browser || !own) return false;
    // Two browser pointers are the same object only if their IUnknown pointers match, so both are
    // queried for IUnknown before comparing.
    ComPtr<IUnknown> event, control;
    browser->QueryInterface(IID_IUnknown, event.put_void());
    own->QueryInterface(IID_IUnknown, control.put_void());
    return event && event.get() == control.get();
}

void CBrowserView::OnBeforeNavigate(IDispatch* browser, const wchar_t* url, VARIANT_BOOL* cancel) {
    // Reset for each event, so a cancel decided for an earlier navigation does not carry over.
    cancelNavigation = false;
    const NavigationOrigin origin = OriginOf(IsTopLevel(browser), newWindowPending, documentHost_, operatorHost_);
    const NavigationDecision decision = DecideNavigation(url, origin, newWindowPending, PortalHost());
    if (decision.setsScroll) noScroll = decision.noScroll;
    if (decision.recordUrl) currentUrl = url;
    // The pending flag set by OnNewWindow covers only the one navigation that follows it.
    if (decision.newWindowHandled) newWindowPending = false;
    if (decision.cancel) cancelNavigation = true;
    if (decision.notification != NavigationDecision::kNone) Fire(static_cast<unsigned>(decision.notification));
    // The control sees the cancel only through the flag it passed in, and only if it passed one.
    if (cancelNavigation && cancel) *cancel = VARIANT_TRUE;
}

void CBrowserView::OnNavigateComplete(IDispatch* browser, const wchar_t* url) {
    // Only the top-level browser changes the document host; frames leave it as it is.
    if (IsTopLevel(browser)) documentHost_ = UrlHost(url);
    // about:blank is skipped, so the blank start page does not count as the first page shown.
    if (awaitingFirstComplete && std::wcscmp(url, L"about:blank") != 0) {
        awaitingFirstComplete = false;
        topBrowser = browser;
        Fire(WN_FIRST_PAGE_SHOWN);
    }
    // Installed after every navigation, because each document needs its own handler.
    if (host_) host_->InstallDocumentHandler();
}

void CBrowserView::OnDocumentComplete(IDispatch* browser) {
    // Only the browser recorded by the first navigation completed after Load counts. Frames
    // finishing do not fire WN_DOCUMENT_COMPLETE.
    if (browser && browser == topBrowser) Fire(WN_DOCUMENT_COMPLETE);
    if (!noScroll || !browser) return;
    ComPtr<IWebBrowser2> frame;
    browser->QueryInterface(IID_IWebBrowser2, frame.put_void());
    ComPtr<IDispatch> document;
    if (!frame || FAILED(frame->get_Document(document.put())) || !document) return;
    ComPtr<IHTMLDocument2> html = document.As<IHTMLDocument2>(IID_IHTMLDocument2);
    ComPtr<IHTMLElement> body;
    if (!html || FAILED(html->get_body(body.put())) || !body) return;
    // Setting scroll="no" on the body of each document that completes, frames included, hides
    // their scroll bars.
    const UniqueVariant no(L"no");
    const UniqueBstr name(SysAllocString(L"scroll"));
    body->setAttribute(name.get(), no.value(), 0);
}

void CBrowserView::OnNavigateError(HRESULT status, VARIANT_BOOL* cancel) {
    // E_ABORT is a navigation that was stopped, not a failure, so the owner is not told.
    if (status == E_ABORT) return;
    Fire(WN_NAVIGATE_ERROR);
    // The owner shows its own error; never the control's page.
    if (cancel) *cancel = VARIANT_TRUE;
}

void CBrowserView::OnNewWindow(const wchar_t* url, const wchar_t* context, VARIANT_BOOL* cancel) {
    // Set first so that a NewWindow2 event, which has no URL, is decided by blockNewWindows alone.
    if (cancel) *cancel = blockNewWindows ? VARIANT_TRUE : VARIANT_FALSE;
    if (!url) return;
    // Anyone else's request comes to nothing: no window, no page in the system browser.
    const NavigationOrigin document = OriginOf(true, false, documentHost_, operatorHost_);
    if (!MayOpenNewWindow(document, context ? context : L"", operatorHost_)) {
        if (cancel) *cancel = VARIANT_TRUE;
        return;
    }
    // Opens the URL in this view instead. The flag tells the next OnBeforeNavigate that the
    // navigation comes from a new-window request, and it is cleared again if Load fails.
    newWindowPending = true;
    if (!Load(url, nullptr)) newWindowPending = false;
}

void CBrowserView::OnTitleChange(const wchar_t* title) {
    // The title points into the event's arguments, so the owner must copy it during the call if it
    // needs it later.
    notifier.Fire(WN_TITLE_CHANGE, 0, reinterpret_cast<intptr_t>(title));
}

// The owner receives the out-pointer and may store an object in it. UIHandler::GetExternal then
// adds the reference the control needs.
void CBrowserView::OnGetExternal(IDispatch** external) { Fire(WN_GET_EXTERNAL, reinterpret_cast<uintptr_t>(external)); }
