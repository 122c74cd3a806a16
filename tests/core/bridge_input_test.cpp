/*
 * Table tests for the bridge's input checks: a command number read from text, a JSON nesting-depth
 * count, and third-party login results read from JSON. Each case pairs an input with whether it is
 * accepted, and the tests check that a refused input leaves the caller's output as it was.
 */
#include "browser/core/bridge_input.h"

#include <gtest/gtest.h>

namespace {

// The depth equals `depth`: Nested(2) gives "[[1]]".
std::string Nested(int depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(CommandFromText, OnlyOneToNineAsciiDigits) {
    struct Case {
        std::wstring text;
        bool accepted;
        int command;
    } cases[] = {
        {L"101", true, 101},        {L"0", true, 0},          {L"000000101", true, 101},
        {L"999999999", true, 999999999},
        {L"", false, 0},            {L"1234567890", false, 0},  // ten digits could overflow
        {L"\u00B2", false, 0},      // superscript two: a digit to iswdigit in some libraries
        {L"\u0661", false, 0},      // Arabic-Indic one
        {L"\uFF11\uFF10\uFF11", false, 0},  // full-width 101
        {L"-1", false, 0},          {L"+1", false, 0},        {L" 1", false, 0},
        {L"1 ", false, 0},          {L"1a", false, 0},        {std::wstring(L"1\0", 2), false, 0},
    };
    for (const Case& c : cases) {
        // The sentinel -7 shows that refused text leaves the output unchanged.
        int command = -7;
        // The size is printed because the text may be non-ASCII or hold an embedded null.
        EXPECT_EQ(CommandFromText(c.text, &command), c.accepted) << c.text.size();
        EXPECT_EQ(command, c.accepted ? c.command : -7) << c.text.size();
    }
}

TEST(WithinJsonDepth, CountsOnlyTheBracketsTheReaderSees) {
    struct Case {
        std::string json;
        bool within;
    } cases[] = {
        {Nested(4), true},
        {Nested(5), false},
        {R"({"a":[{"b":[1]}]})", true},
        {R"({"a":[{"b":[[1]]}]})", false},
        {R"(["[[[[[[[[", "{{{{{{"])", true},          // brackets in strings
        {R"(["\"[[[[[["])", true},                     // an escaped quote does not end the string
        {R"(["\\", [[[[[1]]]]]])", false},              // an escaped backslash does
        {"[/* [[[[[[ */ 1]", true},                    // brackets in comments
        {"[// [[[[[[\n 1]", true},
        {"[// \"\n[[[[[1]]]]]]", false},               // a quote in a comment starts no string
        {"/* never closed [[[[[[", true},
        {"]]]]]]]]" + Nested(5), false},               // closing brackets first do not buy depth
        {"", true},
    };
    // With a limit of 4, Nested(4) passes and Nested(5) fails; brackets inside strings or comments
    // do not count, and an unclosed comment counts nothing after it.
    for (const Case& c : cases) EXPECT_EQ(WithinJsonDepth(c.json, 4), c.within) << c.json;
    // A depth exactly at the limit passes.
    EXPECT_TRUE(WithinJsonDepth(Nested(kMaxBridgeJsonDepth), kMaxBridgeJsonDepth));
    EXPECT_FALSE(WithinJsonDepth(Nested(1000), kMaxBridgeJsonDepth));
}

TEST(ParseThirdLoginResult, ReadsTheThreeMembersAndRefusesTheRest) {
    struct Case {
        std::string json;
        bool parsed;
        // Non-string scalars are kept as text (7 becomes "7", true becomes "true"), while objects,
        // arrays and null give empty strings; only a top-level object is accepted.
        ThirdLoginResult expected;
    } cases[] = {
        {R"({"thirdlogin":"a","loginaccount":"b","gameurl":"c"})", true, {"a", "b", "c"}},
        {R"({"loginaccount":"b","gameurl":null})", true, {"", "b", ""}},
        {R"({"thirdlogin":7,"loginaccount":true,"gameurl":[1]})", true, {"7", "true", ""}},
        {R"({"thirdlogin":{"x":"y"},"loginaccount":"\u73a9"})", true, {"", "\xE7\x8E\xA9", ""}},
        {R"(/* a page's comment */ {"loginaccount":"b"})", true, {"", "b", ""}},
        {"abc", false, {}},
        {"[]", false, {}},
        {R"("text")", false, {}},
        {"", false, {}},
        {R"({"loginaccount":"b")", false, {}},
        {R"({"loginaccount":"b","deep":)" + Nested(kMaxBridgeJsonDepth) + "}", false, {}},
        {R"({"loginaccount":"b","deep":)" + Nested(kMaxBridgeJsonDepth - 1) + "}", true, {"", "b", ""}},
        {Nested(1000), false, {}},   // the reader itself would throw here
        {std::string(100000, '['), false, {}},
        {R"({"loginaccount":"b"})" + std::string(kMaxBridgeText, ' '), false, {}},
        {R"({"loginaccount":"b"})" + std::string(kMaxBridgeText - 20, ' '), true, {"", "b", ""}},
    };
    for (const Case& c : cases) {
        // "kept" in every member shows that a refused input changes nothing.
        ThirdLoginResult result{"kept", "kept", "kept"};
        // `{"loginaccount":"b"}` is 20 characters, so kMaxBridgeText-20 spaces reach the limit
        // exactly and pass, while kMaxBridgeText spaces exceed it by 20 and fail. Inside the
        // object, Nested(kMaxBridgeJsonDepth) goes one level too deep; one level less passes.
        ASSERT_EQ(ParseThirdLoginResult(c.json, &result), c.parsed) << c.json.substr(0, 80);
        const ThirdLoginResult expected = c.parsed ? c.expected : ThirdLoginResult{"kept", "kept", "kept"};
        EXPECT_EQ(result.thirdLogin, expected.thirdLogin) << c.json.substr(0, 80);
        EXPECT_EQ(result.loginAccount, expected.loginAccount) << c.json.substr(0, 80);
        EXPECT_EQ(result.gameUrl, expected.gameUrl) << c.json.substr(0, 80);
    }
}

}  // namespace
