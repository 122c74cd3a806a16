#include "base/shell.h"

#include <shellapi.h>
#include <wininet.h>

#include <algorithm>
#include <vector>

#include "base/core/web_url.h"
#include "base/unique_handle.h"

namespace {

BrowserOpener g_opener = nullptr;

}  // namespace

void SetBrowserOpenerForTesting(BrowserOpener opener) { g_opener = opener; }

HINSTANCE OpenUrlInBrowser(const std::wstring& url) {
    // Only a web page goes out: a path, a program or another scheme would run on a page's word.
    if (!IsWebUrl(url)) return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
    if (g_opener) {
        g_opener(url);
        return reinterpret_cast<HINSTANCE>(33);
    }
    const std::wstring argument = QuoteUrlArgument(url);
    HINSTANCE result = ShellExecuteW(nullptr, L"open", L"iexplore", argument.c_str(), nullptr, SW_SHOW);
    if (reinterpret_cast<INT_PTR>(result) > 32) return result;
    // The handler of the URL's scheme, never the text taken for a file.
    const std::wstring scheme = url.substr(0, url.find(L':'));
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = url.c_str();
    info.lpClass = scheme.c_str();
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
    return info.hInstApp;
}

void ClearUrlCache() {
    // An entry larger than the buffer fails with the size it needs and gets one retry with that size;
    // any other failure, or two in a row, ends the walk.
    constexpr DWORD kMaxEntryBytes = 1 << 20;
    DWORD size = 4096;
    UniqueUrlCacheFind find;
    int failuresInRow = 0;
    while (failuresInRow < 2 && size <= kMaxEntryBytes) {
        std::vector<BYTE> buffer(std::max<DWORD>(size, sizeof(INTERNET_CACHE_ENTRY_INFOW)));
        auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        entry->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
        DWORD got = static_cast<DWORD>(buffer.size());
        bool found;
        if (!find) {
            find.reset(FindFirstUrlCacheEntryW(nullptr, entry, &got));
            found = static_cast<bool>(find);
        } else {
            found = FindNextUrlCacheEntryW(find.get(), entry, &got) != FALSE;
        }
        if (found) {
            DeleteUrlCacheEntryW(entry->lpszSourceUrlName);
            failuresInRow = 0;
            size = static_cast<DWORD>(buffer.size());
            continue;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        ++failuresInRow;
        size = got;
    }
}
