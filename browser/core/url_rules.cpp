#include "browser/core/url_rules.h"

#include <cwchar>

#include "base/core/text.h"
#include "base/core/web_url.h"
#include "browser/core/web_notify.h"

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// A decimal number at the start of the value; anything else is 0.
long QueryNumber(const std::wstring& url, const wchar_t* key) {
    return std::wcstol(GetQueryValue(url, key).c_str(), nullptr, 10);
}

bool IsOperatorHost(const std::wstring& host, const std::wstring& operatorHost) {
    return !host.empty() && host == operatorHost;
}

// The notifications that make the launcher act on the player's machine.
bool Acts(int notification) {
    return notification == WN_GAME_LOGIN || notification == WN_GAME_LOGIN_DEBUG || notification == WN_REPAIR ||
           notification == WN_OPEN_EXTERNAL;
}

// The rules as they apply to the operator's own top-level document.
NavigationDecision DecideForOperator(const std::wstring& url, bool newWindowPending, const std::wstring& portalHost) {
    NavigationDecision decision;
    // The host right after "http://" or "https://" (or a bit further in), not anywhere in a query.
    const size_t portalAt = portalHost.empty() ? std::wstring::npos : url.find(portalHost);
    decision.setsScroll = true;
    decision.noScroll = portalAt != std::wstring::npos && portalAt <= 9;
    // The control's own blank page and script links are none of the owner's business.
    if (StartsWith(url, L"javascript") || StartsWith(url, L"about:blank")) return decision;

    decision.recordUrl = true;
    if (Contains(url, L"loginType") && Contains(url, L"f_ip")) {
        // A new window that logs in still used up the pending request: the next page must not be
        // taken for one.
        decision.newWindowHandled = newWindowPending;
        const long loginType = QueryNumber(url, L"loginType");
        if (loginType == 4)
            decision.notification = WN_REPAIR;
        else if (loginType == 100)
            decision.notification = QueryNumber(url, L"debugmode") == 1 ? WN_GAME_LOGIN_DEBUG : WN_GAME_LOGIN;
        return decision;
    }
    if (newWindowPending || Contains(url, L".exe")) {
        decision.cancel = true;
        decision.newWindowHandled = true;
        decision.notification = WN_OPEN_EXTERNAL;
        return decision;
    }
    decision.notification = WN_BEFORE_NAVIGATE;
    return decision;
}

}  // namespace

NavigationOrigin OriginOf(bool topLevel, bool redirectedNewWindow, const std::wstring& documentHost,
                          const std::wstring& operatorHost) {
    if (!topLevel) return NavigationOrigin::kFrame;
    return redirectedNewWindow || IsOperatorHost(documentHost, operatorHost) ? NavigationOrigin::kOperatorTop
                                                                             : NavigationOrigin::kForeignTop;
}

bool MayOpenNewWindow(NavigationOrigin document, const std::wstring& contextUrl, const std::wstring& operatorHost) {
    return document == NavigationOrigin::kOperatorTop && IsOperatorHost(UrlHost(contextUrl), operatorHost);
}

NavigationDecision DecideNavigation(const std::wstring& url, NavigationOrigin origin, bool newWindowPending,
                                    const std::wstring& portalHost) {
    // A pending new window is the top-level document's navigation, never a frame's.
    const bool frame = origin == NavigationOrigin::kFrame;
    const NavigationDecision decision = DecideForOperator(url, newWindowPending && !frame, portalHost);
    if (origin == NavigationOrigin::kOperatorTop) return decision;
    NavigationDecision quiet;
    if (Acts(decision.notification)) {
        quiet.cancel = true;
        quiet.newWindowHandled = decision.newWindowHandled && !frame;
        return quiet;
    }
    return frame ? quiet : decision;
}
