/*
 * Checks the wide-string helpers that edit, split, parse, format and encode text for URLs, paths
 * and identifiers. Most tests loop over a table of inputs and expected outputs and stream the
 * input into the failure message, so a failing row names itself.
 */
#include "base/core/text.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::wstring>;

// Scanning resumes after each inserted replacement, so "aaa" with "a" replaced by "aa" gives six
// a's instead of looping, and "abab" gives "bb".
TEST(ReplaceAll, ReplacesEveryOccurrenceOnceLeftToRight) {
    struct Case {
        std::wstring text, search, replacement, expected;
    } cases[] = {
        {L"2024-05-06", L"-", L"", L"20240506"},
        {L"C:\\Games\\Kivo\\client\\", L"\\", L"/", L"C:/Games/Kivo/client/"},
        {L"aaa", L"a", L"aa", L"aaaaaa"},  // the replacement is not searched again
        {L"abab", L"ab", L"b", L"bb"},
        {L"nothing here", L"x", L"y", L"nothing here"},
        {L"", L"x", L"y", L""},
    };
    for (auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(ReplaceAll(text, c.search, c.replacement), c.expected) << c.text;
        // ReplaceAll both returns the result and changes its argument, so both are checked.
        EXPECT_EQ(text, c.expected) << "modified in place: " << c.text;
    }
}

// A trailing separator adds no piece, so "," gives one empty piece and "" gives none, while ",a"
// starts with an empty piece.
TEST(SplitText, KeepsInnerAndLeadingEmptyPiecesButNoTrailingOne) {
    struct Case {
        std::wstring text;
        Pieces expected;
    } cases[] = {
        {L"a,,b,", {L"a", L"", L"b"}},
        {L",a", {L"", L"a"}},
        {L"a,b,c", {L"a", L"b", L"c"}},
        {L"one", {L"one"}},
        {L",", {L""}},
        {L"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(SplitText(c.text, L','), c.expected) << c.text;
}

TEST(AppendToEach, KeepsOrder) {
    EXPECT_EQ(AppendToEach({L"http://a/", L"http://b/"}, L"ver.js"), (Pieces{L"http://a/ver.js", L"http://b/ver.js"}));
    EXPECT_TRUE(AppendToEach({}, L"x").empty());
}

// Leading whitespace is skipped, one sign is allowed, and digits are read up to the first
// non-digit. "- 5" has a space after the sign, so it reads nothing and gives 0, as "abc" and ""
// do.
TEST(ParseInt, ReadsOneIntegerLikeStreamExtraction) {
    struct Case {
        std::wstring text;
        int32_t expected;
    } cases[] = {
        {L" 42abc", 42}, {L"abc", 0},    {L"", 0},    {L"-17", -17}, {L"+8", 8},
        {L"3000", 3000}, {L"12 34", 12}, {L"\t7", 7}, {L"- 5", 0},
    };
    for (auto& c : cases) EXPECT_EQ(ParseInt(c.text), c.expected) << c.text;
}

// Each of the 16 bytes gives two lower-case digits, high nibble first: 0xa5 becomes "a5" and 0x0f
// becomes "0f", 32 characters in all.
TEST(HexText, LowerCaseHighNibbleFirst) {
    uint8_t zeros[16] = {};
    EXPECT_EQ(HexText(zeros), std::wstring(32, L'0'));
    uint8_t bytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xf0, 0x0f, 0xff, 0x10, 0, 0, 0, 0xa5};
    EXPECT_EQ(HexText(bytes), L"0123456789abcdeff00fff10000000a5");
}

// The first field prints as 8 digits, the next two as 4, then the eight bytes as 2 and 6 hex
// pairs, upper case and zero-padded, so 0x00EF prints as 00EF.
TEST(FormatGuidText, UpperCaseRegistryForm) {
    GuidFields guid{0x0123ABCD, 0x00EF, 0xA1B2, {0x01, 0x02, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x08}};
    EXPECT_EQ(FormatGuidText(guid), L"0123ABCD-00EF-A1B2-0102-C3D4E5F60708");
}

// The key is found as a plain substring at its first occurrence: "id" matches inside "server_id"
// and "Type" inside "loginType". The value runs to the next '&' or to the end, and "a=&" gives the
// same empty result as a missing key.
TEST(GetQueryValue, FirstPlainOccurrenceWins) {
    const std::wstring query = L"loginType=100&server_id=7&f_ip=1.2.3.4;5.6.7.8";
    struct Case {
        std::wstring key, expected;
    } cases[] = {
        {L"server_id", L"7"},   {L"id", L"7"},                  // found inside the longer key "server_id"
        {L"loginType", L"100"}, {L"f_ip", L"1.2.3.4;5.6.7.8"},  // last pair runs to the end
        {L"missing", L""},      {L"Type", L"100"},
    };
    for (auto& c : cases) EXPECT_EQ(GetQueryValue(query, c.key), c.expected) << c.key;
    EXPECT_EQ(GetQueryValue(L"a=&b=2", L"a"), L"");
}

// The text becomes UTF-8, and every byte except ASCII letters, digits and -_.~ becomes %XX in
// upper-case hex. "玩家" is six bytes and so six escapes, and a space is %20, not '+'.
TEST(EncodeQueryValue, Utf8BytesPercentEncodedWithUnreservedAsciiAsItIs) {
    struct Case {
        std::wstring text;
        std::wstring encoded;
    } cases[] = {
        {L"Reruzidu-09_.~", L"Reruzidu-09_.~"},
        {L"a&b=c#d", L"a%26b%3Dc%23d"},
        {L"50% + 1 ", L"50%25%20%2B%201%20"},
        {L"玩家", L"%E7%8E%A9%E5%AE%B6"},
        {L"é/?", L"%C3%A9%2F%3F"},
        {L"\U0001F600", L"%F0%9F%98%80"},  // beyond the 16-bit range: a surrogate pair on Windows
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeQueryValue(c.text), c.encoded) << Utf8Of(c.text);
}

// A lone surrogate, high or low, becomes EF BF BD instead of failing the conversion, a valid pair
// joins into one four-byte sequence, and an embedded NUL is kept.
TEST(Utf8Of, CharactersOfEveryWidthAndNothingInvalid) {
    struct Case {
        std::wstring text;
        std::string utf8;
    } cases[] = {
        {L"A\u00E9\u4E2D", "A\xC3\xA9\xE4\xB8\xAD"},
        {{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},  // a surrogate pair
        {{wchar_t(0xD83D), L'a'}, "\xEF\xBF\xBD" "a"},               // a lone high surrogate
        {{wchar_t(0xDE00)}, "\xEF\xBF\xBD"},                         // a lone low surrogate
        {std::wstring(1, L'\0'), std::string(1, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8Of(c.text), c.utf8);
}

// A 3000-character argument is cut to at most 1023 characters, while a short result comes through
// whole.
TEST(FormatText, CutsOverlongResults) {
    const std::wstring longText(3000, L'x');
    const std::wstring formatted = FormatText(L"[%ls]", longText.c_str());
    EXPECT_LE(formatted.size(), 1023u);
    EXPECT_EQ(FormatText(L"%d-%ls", 12, L"游戏"), L"12-游戏");
}

// Full means a letter drive with a colon and either slash, or exactly two backslashes before a
// name. "C:data", "\Kivo", a digit drive and three leading backslashes are all refused.
TEST(IsFullPath, OnlyADrivesOrASharesPathDoesNotDependOnWhereTheProcessIs) {
    struct Case {
        const wchar_t* path;
        bool full;
    } cases[] = {
        {L"C:\\Users\\a\\AppData\\Roaming", true},
        {L"d:/data", true},
        {L"\\\\server\\share\\x", true},
        {L"C:\\", true},
        {L"", false},
        {L"\\", false},
        {L"\\Kivo", false},  // the current drive's root
        {L"C:", false},
        {L"C:data", false},
        {L"AppData\\Roaming", false},
        {L"\\\\\\x", false},
        {L"1:\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
}

}  // namespace
