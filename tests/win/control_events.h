// Plays the browser control's part for the events wine never raises: finds the view's event sink through
// the control's connection point and calls it as the control would.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>

#include <algorithm>
#include <vector>

#include "base/com_ptr.h"
#include "tests/win/test_support.h"

struct Bstr {
    explicit Bstr(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

class ControlEvents {
public:
    explicit ControlEvents(IWebBrowser2* browser) {
        ComPtr<IConnectionPointContainer> points = ComPtr<IWebBrowser2>::Borrow(browser).As<IConnectionPointContainer>(IID_IConnectionPointContainer);
        ComPtr<IConnectionPoint> point;
        ComPtr<IEnumConnections> connections;
        CONNECTDATA data{};
        if (points && SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, point.put())) &&
            SUCCEEDED(point->EnumConnections(connections.put())) && connections->Next(1, &data, nullptr) == S_OK)
            data.pUnk->QueryInterface(IID_IDispatch, sink_.put_void());
        // Not released: not every implementation adds the reference that releasing it would drop.
    }
    IDispatch* Sink() const { return sink_.get(); }

    // Arguments first to last, as the event declares them.
    void Fire(DISPID id, std::vector<VARIANT> args) {
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        sink_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }

    // BeforeNavigate2 from the browser object `who` (the control, or a frame's); the Cancel it comes back with.
    VARIANT_BOOL BeforeNavigate(IDispatch* who, const wchar_t* url) {
        Bstr text(url);
        VARIANT inner = Text(text.value), empty;
        VariantInit(&empty);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        Fire(DISPID_BEFORENAVIGATE2, {Dispatch(who), Ref(&inner), Ref(&empty), Ref(&empty), Ref(&empty), Ref(&empty),
                                      Flag(&cancel)});
        return cancel;
    }
    // NavigateComplete2 or DocumentComplete, whose arguments are alike.
    void Complete(DISPID id, IDispatch* who, const wchar_t* url) {
        Bstr text(url);
        VARIANT inner = Text(text.value);
        Fire(id, {Dispatch(who), Ref(&inner)});
    }
    // NewWindow3 for `url`, asked by the page at `context`; the Cancel it comes back with.
    VARIANT_BOOL NewWindow(const wchar_t* url, const wchar_t* context) {
        Bstr target(url), asking(context);
        IDispatch* created = nullptr;
        VARIANT createdRef = MakeVariant(VT_BYREF | VT_DISPATCH, [&](VARIANT& v) { v.ppdispVal = &created; });
        VARIANT flags = MakeVariant(VT_UI4, [](VARIANT& v) { v.ulVal = 0; });
        VARIANT_BOOL cancel = VARIANT_FALSE;
        Fire(DISPID_NEWWINDOW3, {createdRef, Flag(&cancel), flags, Text(asking.value), Text(target.value)});
        return cancel;
    }

    static VARIANT Dispatch(IDispatch* object) { return MakeVariant(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = object; }); }
    static VARIANT Ref(VARIANT* inner) { return MakeVariant(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = inner; }); }
    static VARIANT Text(BSTR text) { return MakeVariant(VT_BSTR, [&](VARIANT& v) { v.bstrVal = text; }); }
    static VARIANT Flag(VARIANT_BOOL* flag) { return MakeVariant(VT_BYREF | VT_BOOL, [&](VARIANT& v) { v.pboolVal = flag; }); }

private:
    ComPtr<IDispatch> sink_;
};
