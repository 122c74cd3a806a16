/*
 * Lets page script call into the window through one dispatch method: GetIDsOfNames maps the single
 * name DoSuperCall to id 0, and Invoke hands the call to Deliver, which checks the command and the
 * text and fires them to the notifier's subscribers. Reference counting does nothing, so the
 * object lives exactly as long as its owner.
 */
#include "browser/super_call.h"

#include "base/core/edge_guard.h"
#include "browser/core/bridge_input.h"

namespace {

// A command as a script passes it: a 32-bit integer, or a string of ASCII digits.
bool CommandOf(const VARIANT& value, int* command) {
    if (value.vt == VT_I4) {
        *command = static_cast<int>(value.lVal);
        return true;
    }
    // The length is checked before anything is copied, so a long string is refused uncopied; a
    // null string is refused too.
    if (value.vt != VT_BSTR || !value.bstrVal || SysStringLen(value.bstrVal) > 9) return false;
    return CommandFromText(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)), command);
}

// Over-long texts are dropped before anything is copied.
bool IsOverlong(const VARIANT& text) { return text.bstrVal && SysStringLen(text.bstrVal) > kMaxBridgeText; }

}  // namespace

CKVSuperCall::CKVSuperCall() { names_[L"DoSuperCall"] = 0; }

STDMETHODIMP CKVSuperCall::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // No AddRef is needed before handing out the pointer, since AddRef does nothing here.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CKVSuperCall::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }

STDMETHODIMP CKVSuperCall::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

STDMETHODIMP CKVSuperCall::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count > 0 && (!names || !ids)) return E_POINTER;
    return CatchAtEdge<HRESULT>(E_FAIL, [&] {
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            const auto found = names[i] ? names_.find(names[i]) : names_.end();
            // Every name gets an answer, unknown ones DISPID_UNKNOWN, and a single unknown name
            // makes the whole call report DISP_E_UNKNOWNNAME; matching is exact and
            // case-sensitive.
            ids[i] = found == names_.end() ? DISPID_UNKNOWN : found->second;
            if (found == names_.end()) result = DISP_E_UNKNOWNNAME;
        }
        return result;
    });
}

STDMETHODIMP CKVSuperCall::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    return CatchAtEdge<HRESULT>(E_FAIL, [&] { return Deliver(id, params); });
}

HRESULT CKVSuperCall::Deliver(DISPID id, const DISPPARAMS* params) {
    // Any id other than DoSuperCall's 0 succeeds without doing anything.
    if (id != 0) return S_OK;
    if (!params || params->cArgs != 2 || !params->rgvarg) return S_FALSE;
    // Arguments arrive last first.
    const VARIANT& command = params->rgvarg[1];
    const VARIANT& text = params->rgvarg[0];
    int number = 0;
    if (!CommandOf(command, &number) || text.vt != VT_BSTR) return S_FALSE;
    if (IsOverlong(text)) return S_OK;
    // The copy stops at the first zero character and turns a null string into empty text; handlers
    // get a pointer into it that is valid only while Fire runs.
    const std::wstring copy = text.bstrVal ? text.bstrVal : L"";
    notifier.Fire(static_cast<unsigned>(number), reinterpret_cast<uintptr_t>(copy.c_str()),
                  reinterpret_cast<intptr_t>(this));
    return S_OK;
}
