#include "app/strings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "app/core/short_string.h"

namespace {

const std::string kGbk = "Kivo\xD3\xCE\xCF\xB7";  // "Kivo游戏" in code page 936

TEST(AnsiCodePage, TestsRunWithTheChineseCodePage) { ASSERT_EQ(GetACP(), 936u); }

TEST(ToNarrow, ConvertsToTheAnsiCodePageAndStopsAtNul) {
    std::string narrow = "old";
    ASSERT_TRUE(ToNarrow(L"Kivo游戏", narrow));
    EXPECT_EQ(narrow, kGbk);
    ASSERT_TRUE(ToNarrow(L"", narrow));
    EXPECT_EQ(narrow, "");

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

TEST(AnsiToWide, ShortStringsUseTheThreadCodePage) {
    std::wstring wide;
    ASSERT_TRUE(AnsiToWide(kGbk.data(), kGbk.size(), wide));
    EXPECT_EQ(wide, L"Kivo游戏");
    ASSERT_TRUE(AnsiToWide("", 0, wide));
    EXPECT_EQ(wide, L"");
}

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
