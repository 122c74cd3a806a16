// libFuzzer target: the navigation rules and the URL split they and the system-browser hand-over rest on.
// Input: one byte of flags (origin, top level, pending new window), then a URL, a line break and a second
// URL (the top-level document's, or the page that asks for a new window). Checks properties, not values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/web_url.h"
#include "browser/core/url_rules.h"
#include "browser/core/web_notify.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

bool Acts(int notification) {
    return notification == WN_GAME_LOGIN || notification == WN_GAME_LOGIN_DEBUG || notification == WN_REPAIR ||
           notification == WN_OPEN_EXTERNAL;
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

void CheckDecision(const std::wstring& url, NavigationOrigin origin, bool pending) {
    const std::wstring portal = L"portal.kivo.example";
    const NavigationDecision d = DecideNavigation(url, origin, pending, portal);
    // The same navigation from the operator's document (a pending new window is never a frame's).
    const bool ownPending = pending && origin != NavigationOrigin::kFrame;
    const NavigationDecision own = DecideNavigation(url, NavigationOrigin::kOperatorTop, ownPending, portal);
    if (origin != NavigationOrigin::kOperatorTop) {
        // Nobody but the operator's top-level document makes the launcher act; what it refuses is
        // cancelled and leaves no trace.
        Require(!Acts(d.notification));
        if (d.cancel) Require(Acts(own.notification) && d.notification == NavigationDecision::kNone && !d.recordUrl);
        if (Acts(own.notification)) Require(d.cancel);
    }
    if (origin == NavigationOrigin::kFrame)
        Require(d.notification == NavigationDecision::kNone && !d.recordUrl && !d.setsScroll && !d.newWindowHandled);
    if (origin == NavigationOrigin::kForeignTop && !Acts(own.notification))
        Require(d.notification == own.notification && d.recordUrl == own.recordUrl && !d.cancel);
    // What the operator's document gets is what its URL says.
    if (own.notification == WN_GAME_LOGIN || own.notification == WN_GAME_LOGIN_DEBUG || own.notification == WN_REPAIR)
        Require(Contains(url, L"loginType") && Contains(url, L"f_ip") && !own.cancel);
    if (own.cancel) Require(own.notification == WN_OPEN_EXTERNAL && (ownPending || Contains(url, L".exe")));
}

// A command line's arguments by the documented rules (quotes toggle, backslashes
// escape only before a quote).
std::vector<std::wstring> SplitArguments(const std::wstring& line) {
    std::vector<std::wstring> arguments;
    std::wstring current;
    bool quoted = false, inArgument = false;
    for (size_t i = 0; i < line.size();) {
        size_t slashes = 0;
        while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
        if (i < line.size() && line[i] == L'"') {
            current.append(slashes / 2, L'\\');
            if (slashes % 2) current += L'"';
            else quoted = !quoted;
            inArgument = true;
            ++i;
            continue;
        }
        current.append(slashes, L'\\');
        if (slashes) inArgument = true;
        if (i >= line.size()) break;
        const wchar_t c = line[i++];
        if (!quoted && (c == L' ' || c == L'\t')) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

void CheckUrl(const std::wstring& url) {
    const std::wstring host = UrlHost(url);
    if (!host.empty()) {
        for (wchar_t c : host) Require(!(c >= L'A' && c <= L'Z') && c > 0x20 && c != 0x7F);
        Require(host.find_first_of(L"/\\?#@%") == std::wstring::npos);
        // The host names itself again behind its own scheme.
        std::wstring scheme = url.substr(0, url.find(L"://"));
        for (wchar_t& c : scheme)
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        Require(UrlHost(scheme + L"://" + host + L"/x?y#z") == host);
    }
    if (!IsWebUrl(url)) return;
    Require(!host.empty());
    const std::wstring scheme = url.substr(0, url.find(L"://"));
    Require(scheme.size() == 4 || scheme.size() == 5);
    std::wstring expected;
    for (wchar_t c : url) expected += c == L'"' ? std::wstring(L"%22") : std::wstring(1, c);
    const std::vector<std::wstring> arguments = SplitArguments(L"x " + QuoteUrlArgument(url) + L" y");
    Require(arguments.size() == 3 && arguments[1] == expected && arguments[2] == L"y");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    std::wstring text;
    // Bytes as characters, and an escape byte for the rest of the 16-bit range.
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text += static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        } else {
            text += static_cast<wchar_t>(data[i]);
        }
    }
    const size_t split = text.find(L'\n');
    const std::wstring url = text.substr(0, split);
    const std::wstring other = split == std::wstring::npos ? std::wstring() : text.substr(split + 1);
    const bool topLevel = flags & 1, pending = flags & 2;
    const std::wstring operatorHost = UrlHost(url);
    const NavigationOrigin origin = OriginOf(topLevel, pending, UrlHost(other), operatorHost);
    if (!topLevel) Require(origin == NavigationOrigin::kFrame);
    if (origin == NavigationOrigin::kOperatorTop) Require(pending || (!operatorHost.empty() && UrlHost(other) == operatorHost));
    if (MayOpenNewWindow(origin, other, operatorHost))
        Require(origin == NavigationOrigin::kOperatorTop && !operatorHost.empty() && UrlHost(other) == operatorHost);
    CheckDecision(url, static_cast<NavigationOrigin>((flags >> 2) % 3), pending);
    CheckUrl(url);
    CheckUrl(other);
    return 0;
}
