#include "app/shell.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <string>

#include "app/core/text.h"
#include "tests/win/test_support.h"

namespace {

bool InCache(const std::wstring& url) {
    DWORD size = 0;
    GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

bool AddToCache(const std::wstring& url) {
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(url.c_str(), 0, L"txt", file, 0)) return false;
    WriteFileBytes(file, "cached body");
    FILETIME never = {};
    return CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, L"txt", nullptr) !=
           FALSE;
}

TEST(ClearUrlCache, RemovesEveryEntryIncludingLongOnes) {
    std::vector<std::wstring> urls;
    for (int i = 0; i < 20; ++i) urls.push_back(FormatText(L"http://127.0.0.1:9/cache/%d.txt", i));
    // An entry whose record does not fit the first 4 KiB buffer.
    urls.push_back(L"http://127.0.0.1:9/long?" + std::wstring(3000, L'q'));
    for (const auto& url : urls) ASSERT_TRUE(AddToCache(url)) << url.substr(0, 60);
    for (const auto& url : urls) ASSERT_TRUE(InCache(url));

    ClearUrlCache();
    for (const auto& url : urls) EXPECT_FALSE(InCache(url)) << url.substr(0, 60);
}

TEST(ClearUrlCache, EmptyCacheIsFine) {
    ClearUrlCache();
    ClearUrlCache();
}

}  // namespace
