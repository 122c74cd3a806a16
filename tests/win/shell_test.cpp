#include "app/shell.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/text.h"
#include "tests/win/test_support.h"

namespace {

TEST(ClearUrlCache, RemovesEveryEntryIncludingLongOnes) {
    std::vector<std::wstring> urls;
    for (int i = 0; i < 20; ++i) urls.push_back(FormatText(L"http://127.0.0.1:9/cache/%d.txt", i));
    // An entry whose record does not fit the first 4 KiB buffer.
    urls.push_back(L"http://127.0.0.1:9/long?" + std::wstring(3000, L'q'));
    for (const auto& url : urls) ASSERT_TRUE(AddToUrlCache(url)) << url.substr(0, 60);
    for (const auto& url : urls) ASSERT_TRUE(InUrlCache(url));

    ClearUrlCache();
    for (const auto& url : urls) EXPECT_FALSE(InUrlCache(url)) << url.substr(0, 60);
}

TEST(ClearUrlCache, EmptyCacheIsFine) {
    ClearUrlCache();
    ClearUrlCache();
}

}  // namespace
