/*
 * Tests the manifest payload format: TagOf, parsing a golden container, round trips through
 * WriteManifestPayload, how folder texts are cleaned, the reasons given for refused payloads, the
 * empty case, and the UTF-16 order of names. The golden file is inflated from its container before
 * parsing. ParseManifestPayload either fills a ManifestPayload or returns false with a problem
 * text set.
 */
#include "update/core/manifest_format.h"

#include <gtest/gtest.h>

#include "update/core/container.h"
#include "tests/core/fixtures.h"

namespace {

// "中文目录", "图片.png" in code page 936.
const std::string kGbkFolder = "\xD6\xD0\xCE\xC4\xC4\xBF\xC2\xBC";

// A tag is the first four characters followed by the last four, and they overlap for hashes
// shorter than eight: "abcde" gives "abcd" then "bcde", and "abcd" repeats itself.
TEST(TagOf, FirstFourAndLastFour) {
    EXPECT_EQ(TagOf(L"abcdefghij"), L"abcdghij");
    EXPECT_EQ(TagOf(L"abcde"), L"abcdbcde");
    EXPECT_EQ(TagOf(L"abcd"), L"abcdabcd");
    EXPECT_EQ(TagOf(L"abcd1234"), L"abcd1234");
}

TEST(ManifestPayload, GoldenFileParsesAsTheOtherImplementationWroteIt) {
    std::string payload;
    // A result of 0 means the container inflated, which leaves the payload bytes in payload.
    ASSERT_EQ(InflateContainer(ReadFixture("manifest.bin"), payload), 0);
    ManifestPayload manifest;
    std::wstring problem;
    ASSERT_TRUE(ParseManifestPayload(payload, manifest, problem)) << std::string(problem.begin(), problem.end());
    EXPECT_EQ(manifest.formatWord, 7);
    EXPECT_EQ(manifest.totalSize, 9u);
    EXPECT_EQ(manifest.folders, (std::vector<std::wstring>{L"data", L"data/sub", L"中文目录"}));
    // entryCount is the number of records read, four, while entries holds three, because one name
    // appears twice.
    EXPECT_EQ(manifest.entryCount, 4);

    struct Expected {
        std::wstring name, hash;
        uint32_t size;
        int16_t folder;
        std::wstring tag, relativePath;
    } expected[] = {
        // The later record of "a.txt" replaced the first.
        {L"a.txt", L"92eb5ffee6ae2fec3ad71c777531578f", 1, 1, L"92eb578f", L"data/sub\\a.txt"},
        {L"b.bin", L"abcde", 3, 1, L"abcdbcde", L"data/sub\\b.bin"},
        {L"图片.png", L"0cc175b9c0f1b6a831c399e269772661", 1, 2, L"0cc12661", L"中文目录\\图片.png"},
    };
    // entries is ordered by name, so the walk below meets a.txt, b.bin and then the non-ASCII
    // name, in the order of the expected rows.
    ASSERT_EQ(manifest.entries.size(), 3u);
    auto entry = manifest.entries.begin();
    for (const auto& e : expected) {
        EXPECT_EQ(entry->first, e.name);
        EXPECT_EQ(entry->second.hash, e.hash);
        EXPECT_EQ(entry->second.size, e.size);
        EXPECT_EQ(entry->second.folderIndex, e.folder);
        EXPECT_EQ(entry->second.tag, e.tag);
        EXPECT_EQ(entry->second.relativePath, e.relativePath);
        // ServerPath adds the tag to the relative path, and DisplayText adds it to the name.
        EXPECT_EQ(entry->second.ServerPath(), e.relativePath + e.tag);
        EXPECT_EQ(entry->second.DisplayText(), e.name + e.tag);
        ++entry;
    }
}

TEST(ManifestPayload, WriterAndReaderAgree) {
    // Records are (name, hash, size, folder index). y.bin's index 1 picks the second folder, whose
    // bytes must read back as the wide folder name.
    const std::string payload =
        WriteManifestPayload(3, 1234, {"data", kGbkFolder}, {{"x.bin", "hash0001", 10, 0}, {"y.bin", "abcd", 20, 1}});
    ManifestPayload manifest;
    std::wstring problem;
    ASSERT_TRUE(ParseManifestPayload(payload, manifest, problem));
    EXPECT_EQ(manifest.formatWord, 3);
    EXPECT_EQ(manifest.totalSize, 1234u);
    EXPECT_EQ(manifest.entries.at(L"y.bin").relativePath, L"中文目录\\y.bin");
    EXPECT_EQ(manifest.entries.at(L"x.bin").tag, L"hash0001");
}

TEST(ManifestPayload, FolderTextsThatStayInsideAreJoinedSoundly) {
    // The leading "./", a leading slash, inner "." parts and a trailing slash are all dropped, so
    // "./" and "." both become the root folder, which is empty text.
    const std::string payload = WriteManifestPayload(3, 0, {"./", "/data/./sub/", "."},
                                                     {{"a", "hash", 1, 0}, {"b", "hash", 1, 1}, {"c", "hash", 1, 2}});
    ManifestPayload manifest;
    std::wstring problem;
    ASSERT_TRUE(ParseManifestPayload(payload, manifest, problem)) << std::string(problem.begin(), problem.end());
    EXPECT_EQ(manifest.folders, (std::vector<std::wstring>{L"", L"data/sub", L""}));
    // The folder and the name are joined with a backslash, even though the folder keeps its
    // forward slash.
    EXPECT_EQ(manifest.entries.at(L"b").relativePath, L"data/sub\\b");
}

// Folder indexes are valid from 0 to one below the folder count, so an index equal to the count, a
// negative index, and any index with no folders each fail with the exact text. The other cases
// cover unsafe names and folders and short or inconsistent lengths, and only need some problem
// text.
TEST(ManifestPayload, RefusalsSayWhy) {
    const std::string over(512, 'n');
    struct Case {
        const char* what;
        std::string payload;
        std::wstring problem;  // empty: any text
    } cases[] = {
        {"folder index equal to the count", WriteManifestPayload(0, 0, {"a", "b"}, {{"x", "hash", 1, 2}}),
         L"FolderIndex Out of Range! mFolderIdxCount = 2,idx=2"},
        {"negative folder index", WriteManifestPayload(0, 0, {"a"}, {{"x", "hash", 1, -1}}),
         L"FolderIndex Out of Range! mFolderIdxCount = 1,idx=-1"},
        {"no folders at all", WriteManifestPayload(0, 0, {}, {{"x", "hash", 1, 0}}),
         L"FolderIndex Out of Range! mFolderIdxCount = 0,idx=0"},
        {"hash of three characters", WriteManifestPayload(0, 0, {"a"}, {{"x", "abc", 1, 0}}), L""},
        {"name of 512 bytes", WriteManifestPayload(0, 0, {"a"}, {{over, "hash", 1, 0}}), L""},
        {"name leaving the folder", WriteManifestPayload(0, 0, {"a"}, {{"..\\..\\x", "hash", 1, 0}}), L""},
        {"absolute folder", WriteManifestPayload(0, 0, {"C:\\Windows"}, {{"x", "hash", 1, 0}}), L""},
        {"device name", WriteManifestPayload(0, 0, {"a"}, {{"CON", "hash", 1, 0}}), L""},
        {"alternate data stream", WriteManifestPayload(0, 0, {"a"}, {{"x:y", "hash", 1, 0}}), L""},
        {"record cut short", WriteManifestPayload(0, 0, {"a"}, {{"x", "hash", 1, 0}}).substr(0, 20), L""},
        {"more records than bytes", WriteManifestPayload(0, 0, {"a"}, {}).substr(0, 11) + "\x05\x00", L""},
        {"negative folder count", std::string("\0\0\0\0\0\0\xFF\xFF\0\0", 10), L""},
        {"header cut short", std::string("\0\0\0", 3), L""},
    };
    for (auto& c : cases) {
        ManifestPayload manifest;
        std::wstring problem;
        EXPECT_FALSE(ParseManifestPayload(c.payload, manifest, problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
        if (!c.problem.empty()) {
            EXPECT_EQ(problem, c.problem) << c.what;
        }
    }
}

TEST(ManifestPayload, NoRecordsIsAnEmptyManifest) {
    ManifestPayload manifest;
    std::wstring problem;
    ASSERT_TRUE(ParseManifestPayload(WriteManifestPayload(1, 0, {}, {}), manifest, problem));
    EXPECT_TRUE(manifest.entries.empty());
    // The entry count sits in the last two bytes here, because no records follow it.
    std::string negative = WriteManifestPayload(1, 0, {}, {});
    negative[negative.size() - 1] = '\xFF';  // entry count -1: none
    negative[negative.size() - 2] = '\xFF';
    ASSERT_TRUE(ParseManifestPayload(negative, manifest, problem));
    EXPECT_TRUE(manifest.entries.empty());
}

// Utf16Less compares code unit by code unit, so a prefix sorts first, capitals sort before lower
// case, and any ASCII sorts before CJK.
TEST(Utf16Less, OrdersByUtf16CodeUnits) {
    Utf16Less less;
    EXPECT_TRUE(less(L"a", L"ab"));
    EXPECT_TRUE(less(L"B", L"a"));
    EXPECT_TRUE(less(L"z", L"图"));
    // U+10000 is D800 DC00 in UTF-16, so it sorts before U+FF21 although its code point is larger.
    const std::wstring supplementary = sizeof(wchar_t) == 2 ? std::wstring(L"\xD800\xDC00") : std::wstring(1, wchar_t(0x10000));
    EXPECT_TRUE(less(supplementary, L"\xFF21"));
    EXPECT_FALSE(less(L"\xFF21", supplementary));
}

}  // namespace
