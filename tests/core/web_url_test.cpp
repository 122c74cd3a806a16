/*
 * Table tests for the URL helpers. UrlHost takes the lowercased authority from a strict split,
 * IsWebUrl admits only http and https URLs that have a host, QuoteUrlArgument wraps a URL as one
 * command-line argument, and LoggableUrl strips everything that may carry secrets. Every case
 * calls its function once and prints the input when it fails.
 */
#include "base/core/web_url.h"

#include <gtest/gtest.h>

namespace {

// The host is lowercased, and a port is dropped only when it is the scheme's own default ("0080"
// counts as 80, and an empty port is dropped). User information before "@" is skipped, and the
// first "/", "\", "?" or "#" ends the authority, so a trusted name placed after one of them never
// becomes the host. Percent signs, blanks, tabs, ports above 65535, non-digit ports, unclosed
// brackets and missing or malformed schemes all give empty text.
TEST(UrlHost, TheAuthorityFromAProperSplit) {
    struct Case {
        const wchar_t* url;
        const wchar_t* host;
    } cases[] = {
        {L"http://www.kivo.example/zu2/launcher?x=1", L"www.kivo.example"},
        {L"https://WWW.Kivo.Example", L"www.kivo.example"},
        {L"HTTP://127.0.0.1:8080/a", L"127.0.0.1:8080"},
        // The scheme's own port is no part of the host's name; another scheme's is.
        {L"http://h:80/", L"h"},
        {L"https://h:443/", L"h"},
        {L"http://h:443/", L"h:443"},
        {L"https://h:80/", L"h:80"},
        {L"http://h:0080/", L"h"},
        {L"http://h:/", L"h"},
        {L"ftp://h:21/", L"h:21"},
        // User information, queries, fragments and backslashes end or precede the host, not the other way.
        {L"http://www.kivo.example@evil.example/", L"evil.example"},
        {L"http://user:pw@h:81/x@y", L"h:81"},
        {L"http://evil.example\\@www.kivo.example/", L"evil.example"},
        {L"http://evil.example?www.kivo.example/", L"evil.example"},
        {L"http://evil.example#@www.kivo.example", L"evil.example"},
        {L"http://evil.example/www.kivo.example", L"evil.example"},
        {L"http://[::1]:8080/", L"[::1]:8080"},
        {L"http://[::1]/", L"[::1]"},
        // No host, or a malformed one.
        {L"about:blank", L""},
        {L"javascript:location='http://h/'", L""},
        {L"//h/x", L""},
        {L"1http://h/", L""},
        {L"ht tp://h/", L""},
        {L"file:///C:/game/zu.exe", L""},
        {L"http:///x", L""},
        {L"http://user@/x", L""},
        {L"http://:80/", L""},
        {L"http://h:8o/", L""},
        {L"http://h:65536/", L""},
        {L"http://a:b:80/", L""},
        {L"http://h:123456/", L""},
        {L"http://[::1/", L""},
        {L"http://[::1]x/", L""},
        {L"http://h%2eexample/", L""},
        {L"http://h x/", L""},
        {L"http://h\tx/", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
}

// A leading blank, an embedded CR/LF, a single slash after the colon or an empty host is rejected.
// Quotes and blanks in the path are accepted because QuoteUrlArgument neutralises them.
TEST(IsWebUrl, OnlyHttpAndHttpsWithAHost) {
    struct Case {
        const wchar_t* url;
        bool web;
    } cases[] = {
        {L"http://www.kivo.example/", true},
        {L"HTTPS://portal.kivo.example/dusk/", true},
        {L"http://h/a b\"c", true},  // quoted when handed on
        {L"file:///C:/Windows/system32/calc.exe", false},
        {L"C:\\Windows\\system32\\calc.exe", false},
        {L"\\\\server\\share\\setup.exe", false},
        {L"calc.exe", false},
        {L"javascript:alert(1)", false},
        {L"mailto:a@kivo.example", false},
        {L"ms-settings:", false},
        {L"httpx://h/", false},
        {L"http:/h/", false},
        {L"http://", false},
        {L" http://h/", false},
        {L"http://h/\r\nx", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebUrl(c.url), c.web) << c.url;
}

// Embedded quotes become %22, so nothing inside can close the argument early. Only a trailing run
// of backslashes is doubled, because under Windows argument rules backslashes escape only when a
// quote follows, and the closing quote does. Two trailing backslashes therefore become four.
TEST(QuoteUrlArgument, OneQuotedArgumentThatNoQuoteOrBackslashCanEnd) {
    EXPECT_EQ(QuoteUrlArgument(L"http://h/a?b=c d"), L"\"http://h/a?b=c d\"");
    EXPECT_EQ(QuoteUrlArgument(L"http://h/\" -private \"x"), L"\"http://h/%22 -private %22x\"");
    EXPECT_EQ(QuoteUrlArgument(L"http://h/a\\b"), L"\"http://h/a\\b\"") << "inner backslashes stay single";
    EXPECT_EQ(QuoteUrlArgument(L"http://h/a\\\\"), L"\"http://h/a\\\\\\\\\"") << "trailing ones are doubled";
}

}  // namespace

TEST(LoggableUrl, SchemeHostAndPathOnly) {
    struct Case {
        const wchar_t* url;
        const wchar_t* kept;
    } cases[] = {
        {L"http://127.0.0.1:8080/t1/zuReleasePack/zu.zippack0001",
         L"http://127.0.0.1:8080/t1/zuReleasePack/zu.zippack0001"},
        // Queries carry accounts, tokens and host lists; fragments and user information go as well.
        {L"http://www.kivo.example/zu2/gamelogin?loginType=100&f_ip=a;b&account=kf_player",
         L"http://www.kivo.example/zu2/gamelogin"},
        {L"http://stat.kivo.example/controller/istat.controller.php?do=install&account=p&guid=G",
         L"http://stat.kivo.example/controller/istat.controller.php"},
        {L"http://h/page#access_token=t", L"http://h/page"},
        {L"http://user:secret@h:81/x", L"http://h:81/x"},
        {L"http://h/path@with-at", L"http://h/path@with-at"},
        {L"http://h?u=a@b/c", L"http://h"},
        {L"http://evil\\@h/x", L"http://evil\\@h/x"},
        // The plain GET's form, without a scheme.
        {L"127.0.0.1:8080/login/init_token_v3?forward=http://h/pay&server_id=1", L"127.0.0.1:8080/login/init_token_v3"},
        {L"player@h/x", L"h/x"},
        {L"?account=p", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(LoggableUrl(c.url), c.kept) << c.url;
}
