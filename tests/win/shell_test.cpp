/*
 * Exercises three shell helpers. The first is clearing the URL cache, including an entry too large
 * for a 4 KiB record buffer. The second is refusing every non-web target before it reaches a
 * browser. The third is quoting a URL so CommandLineToArgvW reads it back as one argument. The
 * browser test swaps in a recording opener through SetBrowserOpenerForTesting, shares the global
 * g_opened with it, and restores the default opener before comparing.
 */
#include "base/shell.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/text.h"
#include "base/core/web_url.h"
#include "tests/win/test_support.h"

namespace {

TEST(ClearUrlCache, RemovesEveryEntryIncludingLongOnes) {
    std::vector<std::wstring> urls;
    for (int i = 0; i < 20; ++i) urls.push_back(FormatText(L"http://127.0.0.1:9/cache/%d.txt", i));
    // An entry whose record does not fit the first 4 KiB buffer.
    urls.push_back(L"http://127.0.0.1:9/long?" + std::wstring(3000, L'q'));
    // Every entry must be present before clearing, so a later miss shows that ClearUrlCache
    // removed it.
    for (const auto& url : urls) ASSERT_TRUE(AddToUrlCache(url)) << url.substr(0, 60);
    for (const auto& url : urls) ASSERT_TRUE(InUrlCache(url));

    ClearUrlCache();
    for (const auto& url : urls) EXPECT_FALSE(InUrlCache(url)) << url.substr(0, 60);
}

// Clearing twice in a row, on a cache that may already be empty, must simply return.
TEST(ClearUrlCache, EmptyCacheIsFine) {
    ClearUrlCache();
    ClearUrlCache();
}

// The opener lambda has no captures, so it records into this global.
std::vector<std::wstring> g_opened;

TEST(OpenUrlInBrowser, HandsOnlyWebPagesToTheBrowser) {
    const std::vector<std::wstring> refused = {
        L"C:\\Windows\\system32\\calc.exe", L"file:///C:/Windows/system32/calc.exe", L"calc.exe",
        L"\\\\server\\share\\setup.exe", L"javascript:alert(1)", L"mailto:a@kivo.example", L"http:calc.exe",
        L"http://", L"",
    };
    // Without the seam too: nothing reaches the shell.
    for (const std::wstring& url : refused)
        EXPECT_LE(reinterpret_cast<INT_PTR>(OpenUrlInBrowser(url)), 32) << std::string(url.begin(), url.end());
    g_opened.clear();
    SetBrowserOpenerForTesting([](const std::wstring& url) { g_opened.push_back(url); });
    // ShellExecute-style results of 32 or less mean failure. Because g_opened must equal web
    // exactly, none of the refused targets may reach the recording opener either.
    for (const std::wstring& url : refused) EXPECT_LE(reinterpret_cast<INT_PTR>(OpenUrlInBrowser(url)), 32);
    const std::vector<std::wstring> web = {L"http://www.kivo.example/files/setup.exe", L"HTTPS://portal.kivo.example/dusk/"};
    // The scheme check ignores case, as the upper-case HTTPS entry shows.
    for (const std::wstring& url : web) EXPECT_GT(reinterpret_cast<INT_PTR>(OpenUrlInBrowser(url)), 32);
    // Restoring the default opener before comparing keeps later tests off the recorder.
    SetBrowserOpenerForTesting(nullptr);
    EXPECT_EQ(g_opened, web);
}

// An embedded quote comes back as %22, so it cannot end the argument and add switches. Backslashes
// come back exactly as typed, including trailing ones and one directly before a quote.
TEST(QuoteUrlArgument, TheSystemReadsItBackAsOneArgument) {
    struct Case {
        const wchar_t* url;
        const wchar_t* read;
    } cases[] = {
        {L"http://h/a?b=c d&e", L"http://h/a?b=c d&e"},
        {L"http://h/\" -private \"http://evil.example/", L"http://h/%22 -private %22http://evil.example/"},
        {L"http://h/a\\b", L"http://h/a\\b"},
        {L"http://h/a\\\\", L"http://h/a\\\\"},
        {L"http://h/a\\\" x", L"http://h/a\\%22 x"},
    };
    for (const Case& c : cases) {
        int count = 0;
        LPWSTR* arguments = CommandLineToArgvW((L"iexplore.exe " + QuoteUrlArgument(c.url)).c_str(), &count);
        ASSERT_TRUE(arguments);
        // Two arguments means the program name plus the whole URL.
        EXPECT_EQ(count, 2) << c.url;
        if (count == 2) {
            EXPECT_STREQ(arguments[1], c.read);
        }
        // CommandLineToArgvW's single allocation is released with LocalFree.
        LocalFree(arguments);
    }
}

}  // namespace
