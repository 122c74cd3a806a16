#include "browser/script_call.h"

#include <json/json.h>

#include "app/strings.h"
#include "browser/browser_view.h"
#include "browser/com_ptr.h"

std::wstring ThirdLoginResultText(const std::string& thirdLogin, const std::string& loginAccount,
                                  const std::string& gameUrl) {
    Json::Value root(Json::objectValue);
    root["thirdlogin"] = thirdLogin;
    root["loginaccount"] = loginAccount;
    root["gameurl"] = gameUrl;
    std::wstring text;
    ToWide(Json::StyledWriter().write(root).c_str(), text);
    return text;
}

bool CallWebSuperCall(CBrowserView& view, const std::wstring& text) {
    ComPtr<IDispatch> script;
    script.reset(view.GetDocumentScript());
    if (!script) return false;
    OLECHAR name[] = L"WebSuperCall";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return false;
    // Arguments go last first.
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(text.c_str());
    VariantInit(&args[1]);
    args[1].vt = VT_INT;
    args[1].intVal = WC_THIRDLOGIN;
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&result);
    VariantClear(&args[0]);
    return SUCCEEDED(hr);
}
