// The object a page of the social-account window sees as window.external: one method, DoSuperCall(command,
// text), whose calls reach the window through the object's notifier.
#pragma once

#include <oaidl.h>

#include <map>
#include <string>

#include "browser/core/web_notify.h"

constexpr int SC_THIRDLOGIN = 101;

// Lives as a member of its window and is handed to pages without reference counting: the window's view,
// and with it every document holding this object, goes before the window does.
class CKVSuperCall : public IDispatch {
public:
    CKVSuperCall();
    virtual ~CKVSuperCall() = default;
    CKVSuperCall(const CKVSuperCall&) = delete;
    CKVSuperCall& operator=(const CKVSuperCall&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    // Fires (command, text, this) for DoSuperCall with a number (or a string of ASCII digits) and a text;
    // S_FALSE for any other arguments. A text over kMaxBridgeText characters is ignored.
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override;

    CWebNotify notifier;

private:
    HRESULT Deliver(DISPID id, const DISPPARAMS* params);

    std::map<std::wstring, DISPID> names_;
};
