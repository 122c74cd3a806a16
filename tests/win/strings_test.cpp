/*
 * Checks the conversions between wide text and byte text in the ANSI code page or a named code
 * page. It also checks the conversion flags chosen for each code page and the GUID texts made by
 * NewGuidText. Expected bytes are written for code page 936, which the first test requires of the
 * process. Each conversion test starts its output with a sentinel value, to show which results
 * overwrite it.
 */
#include "base/strings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "base/core/short_string.h"

namespace {

const std::string kGbk = "Kivo\xD3\xCE\xCF\xB7";  // "Kivo游戏" in code page 936

// Every expected byte string below assumes this ANSI code page.
TEST(AnsiCodePage, TestsRunWithTheChineseCodePage) { ASSERT_EQ(GetACP(), 936u); }

TEST(ToNarrow, ConvertsToTheAnsiCodePageAndStopsAtNul) {
    std::string narrow = "old";
    ASSERT_TRUE(ToNarrow(L"Kivo游戏", narrow));
    EXPECT_EQ(narrow, kGbk);
    ASSERT_TRUE(ToNarrow(L"", narrow));
    EXPECT_EQ(narrow, "");

    // A null source fails and leaves the output as it was.
    narrow = "kept";
    EXPECT_FALSE(ToNarrow(nullptr, narrow));
    EXPECT_EQ(narrow, "kept");
}

TEST(ToWide, ConvertsFromTheAnsiCodePage) {
    std::wstring wide = L"old";
    ASSERT_TRUE(ToWide(kGbk.c_str(), wide));
    EXPECT_EQ(wide, L"Kivo游戏");

    wide = L"kept";
    EXPECT_FALSE(ToWide(nullptr, wide));
    EXPECT_EQ(wide, L"kept");
}

TEST(AnsiToWide, ShortStringsUseTheSystemCodePageAndTheirWritersRefuseWhatItLacks) {
    std::wstring wide;
    ASSERT_TRUE(AnsiToWide(kGbk.data(), kGbk.size(), wide));
    EXPECT_EQ(wide, L"Kivo游戏");
    ASSERT_TRUE(AnsiToWide("", 0, wide));
    EXPECT_EQ(wide, L"");

    std::string narrow;
    ASSERT_TRUE(WideToAnsi(L"Kivo游戏", narrow));
    EXPECT_EQ(narrow, kGbk);
    // Each text holds a character that code page 936 lacks, and WideToAnsi refuses the whole text,
    // not just that character.
    for (const wchar_t* lacking : {L"\u0E01", L"a\u00B5"}) EXPECT_FALSE(WideToAnsi(lacking, narrow)) << lacking;
}

// UTF-8 as the system code page ("Beta: Use Unicode UTF-8") takes no conversion flag but the
// invalid-character check and no default-character pointer: asked with them, the system refuses the
// whole conversion (wine is lenient here, so the rules are checked as such too).
TEST(CodePageCall, FlagsAndTheLossCheckEachCodePageTakes) {
    struct Case {
        unsigned codePage;
        unsigned long flags;
        bool refuseLoss;
        unsigned long wideFlags;
        bool askUsedDefault;
        unsigned long multiByteFlags;
    } cases[] = {
        {936, WC_NO_BEST_FIT_CHARS, false, WC_NO_BEST_FIT_CHARS, false, MB_PRECOMPOSED},
        {936, WC_NO_BEST_FIT_CHARS, true, WC_NO_BEST_FIT_CHARS, true, MB_PRECOMPOSED},
        {1252, WC_COMPOSITECHECK, false, WC_COMPOSITECHECK, false, MB_PRECOMPOSED},
        {CP_UTF8, WC_NO_BEST_FIT_CHARS, false, 0, false, 0},
        {CP_UTF8, WC_COMPOSITECHECK, true, WC_ERR_INVALID_CHARS, false, 0},
        {54936, WC_NO_BEST_FIT_CHARS, true, WC_ERR_INVALID_CHARS, false, 0},
        {50220, WC_NO_BEST_FIT_CHARS, true, 0, true, 0},
        {CP_UTF7, WC_NO_BEST_FIT_CHARS, true, 0, false, 0},
    };
    // Per the table, 936 and 1252 keep the caller's flags and, when loss is refused, detect it
    // through the used-default flag. UTF-8 and 54936 drop the flags and use WC_ERR_INVALID_CHARS
    // instead. 50220 and UTF-7 drop them too, and only 50220 asks about the default.
    // MB_PRECOMPOSED survives only for 936 and 1252.
    for (const Case& c : cases) {
        const CodePageCall call = WideToCodePageCall(c.codePage, c.flags, c.refuseLoss);
        EXPECT_EQ(call.flags, c.wideFlags) << c.codePage << " " << c.refuseLoss;
        EXPECT_EQ(call.askUsedDefault, c.askUsedDefault) << c.codePage << " " << c.refuseLoss;
        EXPECT_EQ(CodePageToWideFlags(c.codePage, MB_PRECOMPOSED), c.multiByteFlags) << c.codePage;
    }
    // For UTF-8, MB_ERR_INVALID_CHARS is kept while MB_PRECOMPOSED is dropped.
    EXPECT_EQ(CodePageToWideFlags(CP_UTF8, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS),
              static_cast<DWORD>(MB_ERR_INVALID_CHARS));
}

TEST(ToCodePage, TheSameRequestsGiveEachCodePageItsBytes) {
    struct Case {
        unsigned codePage;
        std::wstring text;
        unsigned long flags;
        bool refuseLoss;
        bool converts;
        std::string bytes;
    } cases[] = {
        {936, L"Kivo游戏", WC_NO_BEST_FIT_CHARS, false, true, kGbk},
        {CP_UTF8, L"Kivo游戏", WC_NO_BEST_FIT_CHARS, false, true, "Kivo\xE6\xB8\xB8\xE6\x88\x8F"},
        {936, L"\u00B5", WC_NO_BEST_FIT_CHARS, false, true, "?"},  // no best fit to the Greek letter
        {CP_UTF8, L"\u00B5", WC_NO_BEST_FIT_CHARS, false, true, "\xC2\xB5"},
        {936, L"a\u0E01", WC_COMPOSITECHECK, false, true, "a?"},
        {936, L"a\u0E01", WC_NO_BEST_FIT_CHARS, true, false, ""},
        {CP_UTF8, L"a\u0E01", WC_NO_BEST_FIT_CHARS, true, true, "a\xE0\xB8\x81"},
        {CP_UTF8, L"a\xD800", WC_NO_BEST_FIT_CHARS, true, false, ""},  // a lone surrogate has no UTF-8
        {CP_UTF8, std::wstring(L"a\0b", 3), 0, false, true, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        // A failed conversion empties the output, so the sentinel becomes "" in those cases.
        std::string bytes = "old";
        EXPECT_EQ(ToCodePage(c.text, c.codePage, c.flags, bytes, c.refuseLoss), c.converts) << c.codePage;
        EXPECT_EQ(bytes, c.bytes) << c.codePage;
        if (!c.converts) continue;
        std::wstring back;
        ASSERT_TRUE(FromCodePage(bytes.data(), bytes.size(), c.codePage, MB_PRECOMPOSED, back)) << c.codePage;
        // A "?" stands for a replaced character, so such bytes cannot convert back to the text.
        // All other results must round-trip, including the embedded NUL of the last case, which
        // shows that the length, not a terminator, bounds the text.
        if (bytes.find('?') == std::string::npos) {
            EXPECT_EQ(back, c.text) << c.codePage;
        }
    }
}

// Accepts only the 36-character 8-4-4-4-12 layout: dashes at 8, 13, 18 and 23 and upper-case hex
// digits elsewhere. Lower-case digits or braces fail.
bool IsGuidText(const std::wstring& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const wchar_t c = text[i];
        if (dash ? c != L'-' : !((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) return false;
    }
    return true;
}

TEST(NewGuidText, DistinctWellFormedTextsFromManyThreads) {
    // 4 threads make 200 texts each, and all 800 must be distinct. Each thread appends only to its
    // own vector, and all threads are joined before any vector is read.
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::vector<std::wstring>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) made[t].push_back(NewGuidText());
        });
    for (auto& thread : threads) thread.join();

    std::set<std::wstring> distinct;
    for (const auto& list : made)
        for (const auto& text : list) {
            EXPECT_TRUE(IsGuidText(text)) << text;
            distinct.insert(text);
        }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
