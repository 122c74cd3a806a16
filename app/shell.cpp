/*
 * Opens pages in a browser and empties the WinINet URL cache one entry at a time. Tests can
 * install a hook in place of the shell, and while the hook is set OpenUrlInBrowser hands it the
 * URL and never calls ShellExecuteW.
 */
#include "app/shell.h"

#include <shellapi.h>
#include <wininet.h>

#include <algorithm>
#include <vector>

namespace {

BrowserOpener g_opener = nullptr;

}  // namespace

void SetBrowserOpenerForTesting(BrowserOpener opener) { g_opener = opener; }

HINSTANCE OpenUrlInBrowser(const std::wstring& url) {
    if (g_opener) {
        g_opener(url);
        // 33 is the lowest value ShellExecuteW uses for success, so callers that test for more
        // than 32 treat the hook's call as a success.
        return reinterpret_cast<HINSTANCE>(33);
    }
    HINSTANCE result = ShellExecuteW(nullptr, L"open", L"iexplore", url.c_str(), nullptr, SW_SHOW);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        result = ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOW);
    return result;
}

void ClearUrlCache() {
    // An entry larger than the buffer fails with the size it needs and gets one retry with that size;
    // any other failure, or two in a row, ends the walk.
    constexpr DWORD kMaxEntryBytes = 1 << 20;
    DWORD size = 4096;
    HANDLE find = nullptr;
    int failuresInRow = 0;
    while (failuresInRow < 2 && size <= kMaxEntryBytes) {
        std::vector<BYTE> buffer(std::max<DWORD>(size, sizeof(INTERNET_CACHE_ENTRY_INFOW)));
        auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        entry->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
        DWORD got = static_cast<DWORD>(buffer.size());
        bool found;
        if (!find) {
            find = FindFirstUrlCacheEntryW(nullptr, entry, &got);
            found = find != nullptr;
        } else {
            found = FindNextUrlCacheEntryW(find, entry, &got) != FALSE;
        }
        if (found) {
            DeleteUrlCacheEntryW(entry->lpszSourceUrlName);
            failuresInRow = 0;
            // The grown size is kept, so later entries of similar size need no retry: a 10000-byte
            // entry fails at 4096, succeeds at 10000, and the next call also starts at 10000.
            size = static_cast<DWORD>(buffer.size());
            continue;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        ++failuresInRow;
        size = got;
    }
    if (find) FindCloseUrlCache(find);
}
