// Hosts the system WebBrowser control in a window: the OLE site objects the control talks to, its event
// sink and the document's host-UI handlers, all behind one small interface to the view.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <memory>

#include "base/com_ptr.h"

// What the hosted control tells its owner. Every call arrives on the UI thread, from inside the control.
class BrowserSiteEvents {
public:
    // `browser` is the control itself or the browser object of one of its frames.
    virtual void OnBeforeNavigate(IDispatch* browser, const wchar_t* url, VARIANT_BOOL* cancel) = 0;
    virtual void OnNavigateComplete(IDispatch* browser, const wchar_t* url) = 0;
    virtual void OnDocumentComplete(IDispatch* browser) = 0;
    virtual void OnNavigateError(HRESULT status, VARIANT_BOOL* cancel) = 0;
    // `url` and `context` (the page that asked) are null for the older request that names neither.
    virtual void OnNewWindow(const wchar_t* url, const wchar_t* context, VARIANT_BOOL* cancel) = 0;
    virtual void OnTitleChange(const wchar_t* title) = 0;
    // The page's window.external: store an object in `external`, or leave it empty.
    virtual void OnGetExternal(IDispatch** external) = 0;
    // Whether pages are shown without scroll bars.
    virtual bool NoScroll() const = 0;

protected:
    ~BrowserSiteEvents() = default;
};

// The control in place in `window`, filling its client area, with its events connected.
class BrowserHost {
public:
    // Null when the control cannot be created.
    static std::unique_ptr<BrowserHost> Create(HWND window, BrowserSiteEvents* events);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    IWebBrowser2* Browser() const { return browser_.get(); }
    // The connection cookie of the event sink.
    DWORD EventCookie() const { return cookie_; }
    void Resize(const RECT& client);
    // Gives the control's active object a chance at a keyboard or mouse message.
    bool TranslateAccelerator(MSG* message);
    // The document-level host-UI handler on the control's current document.
    void InstallDocumentHandler();
    // Disconnects the events and closes the control; the owner hears nothing more.
    void Shut();

private:
    BrowserHost() = default;

    class Site;
    class EventSink;
    class UIHandler;
    ComPtr<IOleObject> object_;
    ComPtr<IWebBrowser2> browser_;
    // Declared after the control, so that Shut has cut them off and they are released before it.
    ComPtr<Site> site_;
    ComPtr<EventSink> sink_;
    ComPtr<UIHandler> documentHandler_;
    DWORD cookie_ = 0;
    bool connected_ = false;
};
