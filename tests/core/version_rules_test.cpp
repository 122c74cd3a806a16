/*
 * Tests the version rules against literal inputs. These are: reading a dotted version as a number,
 * checking a number against a list of numbers and ranges, taking values out of the ver.js and beta
 * version files, building the client's launch texts, and turning a semicolon-separated host list
 * into base URLs. Each test calls one free function per expectation, and no state is shared
 * between cases.
 */
#include "update/core/version_rules.h"

#include <gtest/gtest.h>

namespace {

// The dots are dropped and the digits read as one number, with no padding per part: "3.1" gives
// 31, not 3100. Text with no leading digits gives 0.
TEST(VersionNumber, DotsRemovedThenTheLeadingNumber) {
    EXPECT_EQ(VersionNumber(L"3.0.1.0"), 3010);
    EXPECT_EQ(VersionNumber(L"3.1"), 31);
    EXPECT_EQ(VersionNumber(L"3.0.0.0"), 3000);
    EXPECT_EQ(VersionNumber(L"abc"), 0);
    EXPECT_EQ(VersionNumber(L""), 0);
}

// An empty list covers every number. A malformed item ("1-2-3000", "2000-", "abc") or a reversed
// range ("3001-2000") covers nothing. In "2000-2999,3001" neither item reaches 3000, so the list
// does not cover it.
TEST(InUpgradeRange, ItemsAndRanges) {
    struct Case {
        std::wstring text;
        bool covered;
    } cases[] = {
        {L"", true},           {L"2000-2999,3001", false}, {L"2000-3000", true}, {L"3000", true},
        {L"1-2-3000", false},  {L"abc", false},            {L"3000-4000", true}, {L"2999,3000", true},
        {L"3001-2000", false}, {L"2000-", false},
    };
    // The wide text is narrowed character by character only to label a failing case.
    for (auto& c : cases) EXPECT_EQ(InUpgradeRange(c.text, 3000), c.covered) << std::string(c.text.begin(), c.text.end());
}

// Only the first line naming miniver counts. A quote inside the value is dropped ("a"b" gives
// "ab"), and an unquoted value gives empty text.
TEST(MiniverFromVerJs, QuotedValueOfTheFirstMiniverLine) {
    struct Case {
        std::string file;
        std::wstring value;
    } cases[] = {
        {"var a = 1;\r\nminiver = \"12345678\";\r\n", L"12345678"},
        {"miniver=\"12345678\";", L"12345678"},
        {"var other = \"x\";\nvar miniver = \"a\"b\";\nminiver = \"later\";", L"ab"},
        {"nothing here", L""},
        {"miniver = 5;", L""},
    };
    for (auto& c : cases) EXPECT_EQ(MiniverFromVerJs(c.file), c.value) << c.file;
}

// The label is the fixed prefix, then the text between the dash and the colon, then a dot, then
// what follows the colon. For example, "beta-3:7" gives v1.01 + 3 + . + 7. Surrounding quotes and
// blank lines are skipped, and a line with no dash or no colon gives empty text.
TEST(VersionLabelFromBetaVer, FirstNonEmptyLine) {
    struct Case {
        std::string file;
        std::wstring label;
    } cases[] = {
        {"\r\nbeta-3:7\r\n", L"[版本]v1.013.7"},
        {"\"beta-12:34\"", L"[版本]v1.0112.34"},
        // What the reference operator publishes: nothing before the colon, so the label reads as a version.
        {"beta-:2741", L"[版本]v1.01.2741"},
        {"no dash here", L""},
        {"beta-3", L""},
        {"", L""},
    };
    for (auto& c : cases) EXPECT_EQ(VersionLabelFromBetaVer(c.file), c.label) << c.file;
}

// Each value is glued to its flag with no blank. The pay URL repeats the host inside its forward
// target and appends the server id even when it is empty. A three-character resource text gives an
// empty tag.
TEST(ClientLaunchTexts, ParametersPayUrlAndTag) {
    EXPECT_EQ(ClientParameters(L"1.0.0.07", L"loginType=100&server_id=7", L"http://pay/x"),
              L"-ferry -resinfover1.0.0.07 -loadInfologinType=100&server_id=7 -payUrlhttp://pay/x");
    EXPECT_EQ(ResourceTag(L"abcd"), L"abcdabcd");
    EXPECT_EQ(ResourceTag(L"1.0.0.7"), L"1.0..0.7");
    EXPECT_EQ(ResourceTag(L"abc"), L"");
    EXPECT_EQ(PayTokenUrl(L"web.example:81", L"7"),
              L"web.example:81/login/init_token_v3?forward=http://web.example:81/pay/?pay_source=2&game_id=105&server_id=7");
    EXPECT_EQ(PayTokenUrl(L"w", L""), L"w/login/init_token_v3?forward=http://w/pay/?pay_source=2&game_id=105&server_id=");
}

TEST(HostsFromFip, SchemeAndTrailingSlash) {
    EXPECT_EQ(HostsFromFip(L"1.2.3.4;5.6.7.8:81"),
              (std::vector<std::wstring>{L"http://1.2.3.4/", L"http://5.6.7.8:81/"}));
    EXPECT_EQ(HostsFromFip(L"http://a.example"), (std::vector<std::wstring>{L"http://a.example/"}));
    EXPECT_TRUE(HostsFromFip(L"").empty());
}

}  // namespace
