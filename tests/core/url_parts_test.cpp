/*
 * Checks the URL helpers that take a file name from a URL, join it to a save folder, pick a mirror
 * for each retry, and split and encode plain host:port/page addresses.
 */
#include "net/core/url_parts.h"

#include <gtest/gtest.h>

namespace {

// The name is everything after the last '/', query included; a trailing slash or no slash gives an
// empty name.
TEST(NameFromUrl, LastPathSegmentWithItsQuery) {
    EXPECT_EQ(NameFromUrl(L"http://h/a/b/zu.zip"), L"zu.zip");
    EXPECT_EQ(NameFromUrl(L"http://h/a/report?x=1&y=2"), L"report?x=1&y=2");
    EXPECT_EQ(NameFromUrl(L"http://h/a/"), L"");
    EXPECT_EQ(NameFromUrl(L"no-slash"), L"");
}

TEST(JoinSavePath, OneBackslashBetweenFolderAndName) {
    EXPECT_EQ(JoinSavePath(L"C:\\t", L"zu.zip"), L"C:\\t\\zu.zip");
    EXPECT_EQ(JoinSavePath(L"C:\\t\\", L"zu.zip"), L"C:\\t\\zu.zip");
}

// The attempt number wraps around the list size, so attempt 6 of three mirrors is index 0.
TEST(MirrorForAttempt, WalksTheListThenStartsOver) {
    const std::vector<std::wstring> urls{L"a", L"b", L"c"};
    const wchar_t* expected[] = {L"a", L"b", L"c", L"a", L"b", L"c", L"a"};
    for (int attempt = 0; attempt < 7; ++attempt) EXPECT_EQ(MirrorForAttempt(urls, attempt), expected[attempt]);
}

// The host ends at the first ':' or '/'. A missing port is 80 and an empty one is 0, and no scheme
// is recognised, so "http" is taken as the host.
TEST(SplitPlainUrl, HostPortAndPage) {
    struct Case {
        std::string url, host;
        int port;
        std::string page;
    } cases[] = {
        {"pay.example:8080/login/init_token_v3?x=1", "pay.example", 8080, "/login/init_token_v3?x=1"},
        {"pay.example/a", "pay.example", 80, "/a"},
        {"pay.example", "pay.example", 80, ""},
        {"pay.example:/a", "pay.example", 0, "/a"},
        {"http://pay.example/a", "http", 0, "//pay.example/a"},  // no scheme is expected
    };
    for (auto& c : cases) {
        const PlainUrl parts = SplitPlainUrl(c.url);
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.page, c.page) << c.url;
    }
}

TEST(EncodeEmbeddedUrl, EncodesFromTheEmbeddedUrlToTheEnd) {
    EXPECT_EQ(EncodeEmbeddedUrl("/login/init_token_v3?forward=http://pay.example:81/p?a=1&b=2~x&server_id=7"),
              "/login/init_token_v3?forward=http%3A%2F%2Fpay.example%3A81%2Fp%3Fa%3D1%26b%3D2~x%26server_id%3D7");
    EXPECT_EQ(EncodeEmbeddedUrl("/plain?a=1&b=2"), "/plain?a=1&b=2");
    EXPECT_EQ(EncodeEmbeddedUrl("http:// \xD3\xCE"), "http%3A%2F%2F%20%D3%CE");
}

}  // namespace
