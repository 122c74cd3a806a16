#include "browser/script_call.h"

#include <json/json.h>

#include "base/strings.h"
#include "browser/browser_view.h"
#include "base/com_ptr.h"
#include "base/unique_com.h"

namespace {

// The writer takes text as UTF-8 and escapes what is not ASCII, so the page gets every character as
// \uXXXX whatever the system's code page.
std::string Utf8OfAnsi(const std::string& ansi) {
    std::wstring wide;
    std::string utf8;
    if (ToWide(ansi.c_str(), wide)) ToCodePage(wide, CP_UTF8, 0, utf8);
    return utf8;
}

}  // namespace

std::wstring ThirdLoginResultText(const std::string& thirdLogin, const std::string& loginAccount,
                                  const std::string& gameUrl) {
    Json::Value root(Json::objectValue);
    root["thirdlogin"] = Utf8OfAnsi(thirdLogin);
    root["loginaccount"] = Utf8OfAnsi(loginAccount);
    root["gameurl"] = Utf8OfAnsi(gameUrl);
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
    // Arguments go last first; the text's owner keeps the string the call reads.
    const UniqueVariant textArgument(text.c_str());
    VARIANT args[2];
    args[0] = textArgument.value();
    VariantInit(&args[1]);
    args[1].vt = VT_INT;
    args[1].intVal = WC_THIRDLOGIN;
    DISPPARAMS params = {args, nullptr, 2, 0};
    UniqueVariant result;
    const HRESULT hr = script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result.get(), nullptr, nullptr);
    return SUCCEEDED(hr);
}
