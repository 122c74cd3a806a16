/*
 * Splits web addresses by hand to find where they lead: the scheme before "://", the authority up
 * to the first "/", "\", "?" or "#", the host after the last "@", and an optional port. UrlHost
 * normalises that authority through SchemeOf, HostAndPort and PortNumber, and IsWebUrl builds on
 * it to admit only http and https. QuoteUrlArgument and LoggableUrl prepare a URL for a command
 * line and for a log, the latter with its own looser split that needs no scheme.
 */
#include "base/core/web_url.h"

#include <algorithm>

#include "base/core/text.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool IsControl(wchar_t c) { return c < 0x20 || c == 0x7F; }

// The scheme before "://" in lower case; empty when the text before it is no scheme.
std::wstring SchemeOf(const std::wstring& url, size_t end) {
    if (end == 0 || !IsAlpha(url[0])) return std::wstring();
    for (size_t i = 1; i < end; ++i) {
        const wchar_t c = url[i];
        if (!IsAlpha(c) && !IsDigit(c) && c != L'+' && c != L'-' && c != L'.') return std::wstring();
    }
    return LowerAscii(url.substr(0, end));
}

// A port of 1 to 5 digits up to 65535, as its decimal text without leading zeros; -1 otherwise.
long PortNumber(const std::wstring& digits) {
    // Five digits cap the value at 99999, so the sum cannot overflow; leading zeros pass, so
    // "0080" reads as 80.
    if (digits.empty() || digits.size() > 5) return -1;
    long port = 0;
    for (wchar_t c : digits) {
        if (!IsDigit(c)) return -1;
        port = port * 10 + (c - L'0');
    }
    return port <= 65535 ? port : -1;
}

long DefaultPort(const std::wstring& scheme) {
    if (scheme == L"http") return 80;
    if (scheme == L"https") return 443;
    return -1;
}

// "host[:port]" from an authority without user information; empty when malformed.
std::wstring HostAndPort(const std::wstring& authority, const std::wstring& scheme) {
    // A bracketed IPv6 literal holds colons of its own.
    size_t hostEnd = authority.size();
    // The caller passes a non-empty authority, which this read of its first character relies on.
    if (authority[0] == L'[') {
        const size_t close = authority.find(L']');
        if (close == std::wstring::npos) return std::wstring();
        hostEnd = close + 1;
    } else if (authority.find(L':') != std::wstring::npos) {
        // Without brackets the last colon splits off the port, so "a:b:80" leaves the host "a:b",
        // which the next check rejects.
        hostEnd = authority.rfind(L':');
    }
    const std::wstring host = authority.substr(0, hostEnd);
    if (host.empty() || (host[0] != L'[' && host.find(L':') != std::wstring::npos)) return std::wstring();
    if (hostEnd >= authority.size()) return host;
    // After a bracketed host only a colon may follow: "[::1]x" is malformed.
    if (authority[hostEnd] != L':') return std::wstring();
    const std::wstring digits = authority.substr(hostEnd + 1);
    if (digits.empty()) return host;
    const long port = PortNumber(digits);
    if (port < 0) return std::wstring();
    // For https, "h:0443" and "h:443" both give "h", while "h:8080" stays "h:8080".
    return port == DefaultPort(scheme) ? host : host + L":" + std::to_wstring(port);
}

}  // namespace

std::wstring UrlHost(const std::wstring& url) {
    const size_t separator = url.find(L"://");
    if (separator == std::wstring::npos) return std::wstring();
    const std::wstring scheme = SchemeOf(url, separator);
    if (scheme.empty()) return std::wstring();
    const size_t start = separator + 3;
    // The browser ends the authority at a backslash too, so "http://a\@b/" leads to a.
    const size_t end = url.find_first_of(L"/\\?#", start);
    std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) authority.erase(0, at + 1);
    if (authority.empty()) return std::wstring();
    for (wchar_t c : authority)
        if (IsControl(c) || c == L' ' || c == L'%') return std::wstring();
    return HostAndPort(LowerAscii(authority), scheme);
}

bool IsWebUrl(const std::wstring& url) {
    const size_t separator = url.find(L"://");
    if (separator == std::wstring::npos) return false;
    const std::wstring scheme = SchemeOf(url, separator);
    if (scheme != L"http" && scheme != L"https") return false;
    // Unlike UrlHost, this rejects control characters anywhere in the URL, path and query
    // included.
    for (wchar_t c : url)
        if (IsControl(c)) return false;
    return !UrlHost(url).empty();
}

std::wstring QuoteUrlArgument(const std::wstring& url) {
    std::wstring quoted = L"\"";
    // With its quotes encoded, nothing inside the URL can close the argument early.
    for (wchar_t c : url) quoted += c == L'"' ? std::wstring(L"%22") : std::wstring(1, c);
    // Backslashes count as escapes only before a quote: double those before the closing one.
    size_t trailing = 0;
    while (trailing < url.size() && url[url.size() - 1 - trailing] == L'\\') ++trailing;
    quoted.append(trailing, L'\\');
    return quoted + L"\"";
}

std::wstring LoggableUrl(const std::wstring& url) {
    std::wstring kept = url.substr(0, url.find_first_of(L"?#"));
    const size_t separator = kept.find(L"://");
    const size_t start = separator == std::wstring::npos ? 0 : separator + 3;
    const size_t end = std::min(kept.find_first_of(L"/\\", start), kept.size());
    const size_t at = kept.rfind(L'@', end == 0 ? 0 : end - 1);
    if (at != std::wstring::npos && at >= start && at < end) kept.erase(start, at + 1 - start);
    return kept;
}
