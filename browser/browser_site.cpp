/*
 * Builds the COM objects that embed the system WebBrowser control in a window: a client site that
 * is also the in-place site and frame, an event sink for DWebBrowserEvents2, and two host-UI
 * handlers, one answering at site level and one installed on each document. BrowserHost::Create
 * makes all of them, creates the control, sets the site, activates it in place in the window and
 * connects the sink. All three kinds of object reach the owner through one BrowserSiteEvents
 * pointer, which Shut clears with Detach before it unadvises and closes the control. After that,
 * the objects still answer any calls from the control but no longer call the owner.
 */
#include "browser/browser_site.h"

#include <exdispid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ocidl.h>

#include "base/core/edge_guard.h"

namespace {

// Reference counting shared by the site objects. They outlive the host only while the control still
// holds them; by then their owner has been cut off and they answer without calling it.
template <class Self>
class Counted {
public:
    // Interlocked, so AddRef and Release stay consistent even if the control calls them from
    // another thread.
    ULONG AddRefImpl() { return InterlockedIncrement(&refs_); }
    ULONG ReleaseImpl() {
        // `left` is a local copy, so it can still be returned after the object has deleted itself.
        const LONG left = InterlockedDecrement(&refs_);
        // Reaching zero deletes the most derived object through the Self cast; the virtual
        // destructor covers deletion through this base.
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

public:
    virtual ~Counted() = default;

private:
    // The count starts at one, which stands for the reference held by whoever called new.
    LONG refs_ = 1;
};

// The text of an event argument: a BSTR, possibly behind a by-reference VARIANT.
const wchar_t* TextOf(const VARIANTARG& arg) {
    // Unwraps one level of VT_BYREF|VT_VARIANT, which is how the control may pass strings such as
    // the URL of BeforeNavigate2.
    const VARIANT* value = &arg;
    if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal) value = value->pvarVal;
    // Returns an empty string, never null, for a null BSTR or any other type, so callers can
    // compare the result without checking it.
    if (value->vt == VT_BSTR) return value->bstrVal ? value->bstrVal : L"";
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal && *value->pbstrVal) return *value->pbstrVal;
    return L"";
}

VARIANT_BOOL* CancelOf(const VARIANTARG& arg) {
    // Only a by-reference bool can carry the control's cancel flag back; any other type gives
    // null, and every caller checks for that before writing.
    return arg.vt == (VT_BYREF | VT_BOOL) ? arg.pboolVal : nullptr;
}

IDispatch* DispatchOf(const VARIANTARG& arg) {
    // Borrowed pointer: no reference is added, so it is only good for the length of the event.
    if (arg.vt == VT_DISPATCH) return arg.pdispVal;
    if (arg.vt == (VT_BYREF | VT_DISPATCH) && arg.ppdispVal) return *arg.ppdispVal;
    return nullptr;
}

HRESULT StatusOf(const VARIANTARG& arg) {
    const VARIANT* value = &arg;
    if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal) value = value->pvarVal;
    // The status of NavigateError is read as a 32-bit value, by value or by reference. Any other
    // type counts as S_OK.
    if (value->vt == VT_I4 || value->vt == VT_UI4) return static_cast<HRESULT>(value->lVal);
    if (value->vt == (VT_BYREF | VT_I4) && value->plVal) return static_cast<HRESULT>(*value->plVal);
    return S_OK;
}

}  // namespace

// The host-UI answers. The site's own handler (asked before a document has one) keeps the control
// quiet; the one installed on each document lets the browser do its defaults.
class BrowserHost::UIHandler : public IDocHostUIHandler, public Counted<UIHandler> {
public:
    // `documentLevel` picks which of the two kinds of answer this handler gives. The site level
    // suppresses the browser's defaults, and the document level lets them through.
    UIHandler(BrowserSiteEvents* events, bool documentLevel) : events_(events), documentLevel_(documentLevel) {}
    // Called from Shut. After this the handler answers without calling the owner: NoScroll counts
    // as false and GetExternal gives no object.
    void Detach() { events_ = nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Only IUnknown and IDocHostUIHandler; both return the same pointer.
        if (iid != IID_IUnknown && iid != IID_IDocHostUIHandler) return E_NOINTERFACE;
        *out = static_cast<IDocHostUIHandler*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        // S_OK tells the browser that the host showed its own menu, so at site level no context
        // menu appears. S_FALSE lets the browser show its own.
        return documentLevel_ ? S_FALSE : S_OK;
    }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
        // The caller has set the structure's size, which differs between 32- and 64-bit programs.
        if (!documentLevel_ || !info) return S_OK;
        // Flags are added with |= so that any flags the caller already set are kept.
        info->dwFlags |= DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER;
        // If the owner throws, CatchAtEdge yields false and the page keeps its scroll bars.
        if (CatchAtEdge(false, [this] { return events_ && events_->NoScroll(); }))
            info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
        info->dwDoubleClick = 0;
        return S_OK;
    }
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override {
        return Default();
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return Default(); }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return Default(); }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return Default(); }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return Default(); }
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return Default(); }
    // No registry key of its own, so the browser uses its usual settings.
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
        if (key) *key = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override {
        if (target) *target = nullptr;
        return Default();
    }
    STDMETHODIMP GetExternal(IDispatch** external) override {
        if (!external) return E_POINTER;
        *external = nullptr;
        // If the owner throws, this yields E_FAIL and *external stays null.
        return CatchAtEdge<HRESULT>(E_FAIL, [&] {
            if (events_) events_->OnGetExternal(external);
            // The owner stores a borrowed pointer. The caller of GetExternal receives a reference
            // it must release, so one is added here.
            if (*external) (*external)->AddRef();
            return S_OK;
        });
    }
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }

private:
    // "Not implemented" asks the browser for its default; the site level claims everything handled.
    HRESULT Default() const { return documentLevel_ ? E_NOTIMPL : S_OK; }

    BrowserSiteEvents* events_;
    const bool documentLevel_;
};

// The client site with its in-place site and frame: where the control lives and how big it is.
class BrowserHost::Site : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public Counted<Site> {
public:
    // The site's own handler is the site-level one (documentLevel false). The site owns it and
    // hands it out from QueryInterface.
    Site(HWND window, BrowserSiteEvents* events) : window_(window) { handler_.reset(new UIHandler(events, false)); }
    // Cuts off only the handler, because the site itself never calls the owner.
    void Detach() { handler_->Detach(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown maps to the IOleClientSite base, so every query for IUnknown gives the same
        // pointer, which keeps COM identity.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
        else if (iid == IID_IDocHostUIHandler) return handler_->QueryInterface(iid, out);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override {
        if (out) *out = nullptr;
        // There is no container, so the control cannot enumerate sibling objects.
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (for both the in-place site and the frame)
    STDMETHODIMP GetWindow(HWND* out) override {
        if (!out) return E_POINTER;
        *out = window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: no toolbars, menus or status bar to share.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:

    HWND window_;
    ComPtr<UIHandler> handler_;
};

STDMETHODIMP BrowserHost::Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                 LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    // All five out-parameters must be given. One missing fails the call before anything is
    // written.
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame is this object, handed out with its own reference. There is no separate document
    // window, so *document is null.
    AddRef();
    *document = nullptr;
    // The control gets the whole client area of the window, and its clip rectangle is the same.
    GetClientRect(window_, position);
    *clip = *position;
    // cb is set to the structure's size in this build.
    info->cb = sizeof *info;
    info->fMDIApp = FALSE;
    info->hwndFrame = window_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

// The DWebBrowserEvents2 sink: unpacks the events the owner cares about.
class BrowserHost::EventSink : public IDispatch, public Counted<EventSink> {
public:
    explicit EventSink(BrowserSiteEvents* events) : events_(events) {}
    void Detach() { events_ = nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Also answers DIID_DWebBrowserEvents2, because the connection point may ask for the
        // outgoing interface by its own ID.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

private:
    HRESULT Deliver(DISPID id, const DISPPARAMS* params);

    BrowserSiteEvents* events_;
};

STDMETHODIMP BrowserHost::EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                            UINT*) {
    // Keeps exceptions from the owner's handlers out of the control, turning them into E_FAIL.
    return CatchAtEdge<HRESULT>(E_FAIL, [&] { return Deliver(id, params); });
}

HRESULT BrowserHost::EventSink::Deliver(DISPID id, const DISPPARAMS* params) {
    // A detached sink or an event with no arguments is acknowledged with S_OK and ignored.
    if (!events_ || !params) return S_OK;
    // Arguments arrive last first: argument i of n is rgvarg[n - 1 - i].
    const UINT n = params->cArgs;
    // For example, BeforeNavigate2 has n = 7, so arg(6), the Cancel flag, is rgvarg[0] and arg(0),
    // the browser, is rgvarg[6].
    auto arg = [&](UINT i) -> const VARIANTARG& { return params->rgvarg[n - 1 - i]; };
    switch (id) {
        case DISPID_DOCUMENTCOMPLETE:
            // Each case checks the count before indexing, so a short argument list never reads
            // past rgvarg.
            if (n >= 1) events_->OnDocumentComplete(DispatchOf(arg(0)));
            break;
        case DISPID_TITLECHANGE:
            if (n >= 1) events_->OnTitleChange(TextOf(arg(0)));
            break;
        case DISPID_BEFORENAVIGATE2:
            // BeforeNavigate2's arguments are browser, URL, flags, target frame, post data,
            // headers and Cancel; only the first two and the last are passed on.
            if (n >= 7) events_->OnBeforeNavigate(DispatchOf(arg(0)), TextOf(arg(1)), CancelOf(arg(6)));
            break;
        case DISPID_NEWWINDOW2:
            // NewWindow2 names neither URL nor context, so the owner gets nulls and only the
            // Cancel flag, which is argument 1.
            if (n >= 2) events_->OnNewWindow(nullptr, nullptr, CancelOf(arg(1)));
            break;
        case DISPID_NEWWINDOW3:
            // NewWindow3's arguments are browser, Cancel, flags, context URL and URL, so the URL
            // is arg(4) and the context is arg(3).
            if (n >= 5) events_->OnNewWindow(TextOf(arg(4)), TextOf(arg(3)), CancelOf(arg(1)));
            break;
        case DISPID_NAVIGATEERROR:
            // NavigateError's arguments are browser, URL, frame, status code and Cancel.
            if (n >= 5) events_->OnNavigateError(StatusOf(arg(3)), CancelOf(arg(4)));
            break;
        case DISPID_NAVIGATECOMPLETE2:
            if (n >= 2) events_->OnNavigateComplete(DispatchOf(arg(0)), TextOf(arg(1)));
            break;
        default:
            break;
    }
    return S_OK;
}

std::unique_ptr<BrowserHost> BrowserHost::Create(HWND window, BrowserSiteEvents* events) {
    // From here on, any early return destroys `host`, and its destructor calls Shut, which
    // releases whatever had been made so far.
    std::unique_ptr<BrowserHost> host(new BrowserHost);
    host->site_.reset(new Site(window, events));
    host->sink_.reset(new EventSink(events));
    // One document-level handler, made once and installed on each new document by
    // InstallDocumentHandler.
    host->documentHandler_.reset(new UIHandler(events, true));
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                host->object_.put_void())))
        return nullptr;
    IOleClientSite* site = static_cast<IOleClientSite*>(host->site_.get());
    // The site must be set before DoVerb so the control can ask it for the window and the
    // rectangles.
    host->object_->SetClientSite(site);
    // Marks the control as embedded, so that it is closed as such when its last container
    // reference goes.
    OleSetContainedObject(host->object_.get(), TRUE);
    RECT client;
    GetClientRect(window, &client);
    // A control that is not in place has no window: the view is left without one rather than half made.
    if (FAILED(host->object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, window, &client))) return nullptr;
    host->browser_ = host->object_.As<IWebBrowser2>(IID_IWebBrowser2);
    if (!host->browser_) return nullptr;
    // Failing to connect events still returns a working host. connected_ stays false and cookie_
    // stays 0, so Shut then skips Unadvise.
    ComPtr<IConnectionPointContainer> points = host->browser_.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ComPtr<IConnectionPoint> point;
    if (points && SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, point.put())) &&
        SUCCEEDED(point->Advise(static_cast<IDispatch*>(host->sink_.get()), &host->cookie_)))
        host->connected_ = true;
    return host;
}

BrowserHost::~BrowserHost() { Shut(); }

void BrowserHost::Shut() {
    // Detaching first means that no event fired while the control is unadvised and closed reaches
    // the owner.
    if (sink_) sink_->Detach();
    if (documentHandler_) documentHandler_->Detach();
    if (site_) site_->Detach();
    // The connection point is looked up again rather than kept. Clearing connected_ means a second
    // Shut, for example from the destructor, does not unadvise twice.
    if (connected_) {
        ComPtr<IConnectionPointContainer> points = browser_.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
        ComPtr<IConnectionPoint> point;
        if (points && SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, point.put())))
            point->Unadvise(cookie_);
        connected_ = false;
    }
    browser_.reset();
    if (object_) {
        // Close comes before SetClientSite(nullptr), so the control can still reach its site while
        // it shuts down.
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.reset();
    }
}

void BrowserHost::Resize(const RECT& client) {
    // Before Create has made the control, or after Shut, object_ is empty and no query result is
    // used.
    ComPtr<IOleInPlaceObject> inPlace = object_.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
    // Position and clip are both the whole client rectangle, as in GetWindowContext.
    if (inPlace) inPlace->SetObjectRects(&client, &client);
}

bool BrowserHost::TranslateAccelerator(MSG* message) {
    ComPtr<IOleInPlaceActiveObject> active = object_.As<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject);
    // Only S_OK means the control consumed the message; S_FALSE and errors give false.
    return active && active->TranslateAccelerator(message) == S_OK;
}

// Each new document has its own host-UI handler, so this has to be called again after each
// navigation, which the view does on every NavigateComplete2.
void BrowserHost::InstallDocumentHandler() {
    if (!browser_) return;
    ComPtr<IDispatch> document;
    if (FAILED(browser_->get_Document(document.put())) || !document) return;
    ComPtr<ICustomDoc> custom = document.As<ICustomDoc>(__uuidof(ICustomDoc));
    if (custom) custom->SetUIHandler(documentHandler_.get());
}
