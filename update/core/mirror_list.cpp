/*
 * Stores and reloads the download hosts as an "f_ip" text. MirrorListText joins hosts with ";" up
 * to kMirrorListMax. MirrorsFromText splits a stored text with HostsFromFip and rejects the whole
 * list when any host fails IsPlainMirror.
 */
#include "update/core/mirror_list.h"

#include <cwchar>

#include "update/core/version_rules.h"

namespace {

bool IsPlainChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           std::wcschr(L"-._~:/", c) != nullptr;
}

bool IsPort(const std::wstring& text) {
    // At most 5 digits keeps std::stol far from overflow. For example, "00080" is accepted as 80.
    if (text.empty() || text.size() > 5) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    const long port = std::stol(text);
    return port >= 1 && port <= 65535;
}

// "name" or "name:port", the name without a ":".
bool IsPlainAuthority(const std::wstring& authority) {
    const size_t colon = authority.find(L':');
    if (authority.empty() || colon == 0) return false;
    return colon == std::wstring::npos || IsPort(authority.substr(colon + 1));
}

}  // namespace

bool IsPlainMirror(const std::wstring& host) {
    size_t start = 0;
    for (const wchar_t* scheme : {L"http://", L"https://"})
        if (host.compare(0, std::wcslen(scheme), scheme) == 0) start = std::wcslen(scheme);
    // A start of 0 means neither scheme matched.
    if (start == 0 || host.find(L"..") != std::wstring::npos) return false;
    for (wchar_t c : host)
        if (!IsPlainChar(c)) return false;
    const size_t slash = host.find(L'/', start);
    // The authority runs from after the scheme to the first '/', or to the end when there is none.
    // For example, "mirror:8080/files" gives "mirror:8080".
    return IsPlainAuthority(host.substr(start, slash - start));
}

std::wstring MirrorListText(const std::vector<std::wstring>& hosts) {
    std::wstring text;
    for (const std::wstring& host : hosts) {
        const std::wstring plain = host.empty() || host.back() != L'/' ? host : host.substr(0, host.size() - 1);
        const std::wstring joined = text.empty() ? plain : text + L";" + plain;
        // Once one host would pass the limit, it and every later host are dropped.
        if (joined.size() > kMirrorListMax) break;
        text = joined;
    }
    return text;
}

std::vector<std::wstring> MirrorsFromText(const std::wstring& text) {
    // A text over the limit may have been cut, so none of its hosts are trusted.
    if (text.size() > kMirrorListMax) return {};
    std::vector<std::wstring> hosts = HostsFromFip(text);
    for (const std::wstring& host : hosts)
        if (!IsPlainMirror(host)) return {};
    return hosts;
}
