/*
 * Tests ReadShortString, which reads a two-byte little-endian length of at most 511 and then that
 * many bytes of code page 936 text into a wide string. It comes in a memory-cursor form and a
 * stream form. Also tests that ByteCursor never reads past its end. The helpers build
 * length-prefixed bytes with any declared length, so mismatches between the prefix and the body
 * can be tested.
 */
#include "base/core/short_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Writes the low byte of the declared length first. The declared length may differ from the body's
// real size.
std::vector<uint8_t> ShortString(const std::vector<uint8_t>& body, uint16_t declared) {
    std::vector<uint8_t> bytes(2 + body.size());
    bytes[0] = static_cast<uint8_t>(declared & 0xFF);
    bytes[1] = static_cast<uint8_t>(declared >> 8);
    std::copy(body.begin(), body.end(), bytes.begin() + 2);
    return bytes;
}

std::vector<uint8_t> ShortString(const std::string& text) {
    return ShortString(std::vector<uint8_t>(text.begin(), text.end()), static_cast<uint16_t>(text.size()));
}

// "游戏.txt" in code page 936.
const std::string kGbkName = "\xD3\xCE\xCF\xB7.txt";

TEST(ReadShortString, MemoryFormReadsAndAdvances) {
    // The helper's prefix counts the whole body, so it is overwritten below. Inside, "\x08\x00" is
    // the second string's prefix for the eight-byte name, and a single trailing 0x7F byte follows
    // it.
    std::vector<uint8_t> bytes = ShortString("client/" + std::string("\x08\x00", 2) + kGbkName + "\x7F");
    bytes[0] = 7;  // the first string is "client/"; the rest follows it

    ByteCursor cursor(bytes.data(), bytes.size());
    std::wstring text;
    ASSERT_TRUE(ReadShortString(cursor, text));
    EXPECT_EQ(text, L"client/");
    ASSERT_TRUE(ReadShortString(cursor, text));
    EXPECT_EQ(text, L"游戏.txt");
    // Only the trailing 0x7F byte is left after both strings.
    EXPECT_EQ(cursor.Remaining(), 1u);
}

TEST(ReadShortString, StopsAtFirstNulButConsumesTheDeclaredLength) {
    // A length of 4 with a NUL at index 2: the text ends at "ab", but all four bytes are consumed,
    // leaving only 'z'.
    std::vector<uint8_t> bytes = ShortString({'a', 'b', 0, 'c'}, 4);
    bytes.push_back('z');
    ByteCursor cursor(bytes.data(), bytes.size());
    std::wstring text;
    ASSERT_TRUE(ReadShortString(cursor, text));
    EXPECT_EQ(text, L"ab");
    EXPECT_EQ(cursor.Remaining(), 1u);
}

TEST(ReadShortString, LengthLimitIs511Bytes) {
    struct Case {
        uint16_t declared;
        size_t present;
        bool accepted;
    } cases[] = {
        {0, 0, true},         {511, 511, true},
        {512, 512, false},    {0x8000, 600, false},  // negative as a signed 16-bit value
        {0xFFFF, 600, false}, {10, 9, false},        // truncated body
    };
    for (auto& c : cases) {
        const std::vector<uint8_t> bytes = ShortString(std::vector<uint8_t>(c.present, 'x'), c.declared);
        ByteCursor cursor(bytes.data(), bytes.size());
        std::wstring text = L"untouched";
        EXPECT_EQ(ReadShortString(cursor, text), c.accepted) << c.declared;
        if (c.accepted) {
            EXPECT_EQ(text, std::wstring(c.declared, L'x'));
            EXPECT_EQ(cursor.Remaining(), 0u);
        } else {
            EXPECT_EQ(text, L"untouched") << "nothing stored for a refused string";
            // The cursor stays before the length prefix too, so nothing of a refused string is
            // consumed.
            EXPECT_EQ(cursor.Remaining(), bytes.size()) << "cursor not moved";
        }
    }
}

TEST(ReadShortString, MissingLengthPrefix) {
    // One byte cannot hold the two-byte length prefix.
    const uint8_t one = 3;
    ByteCursor cursor(&one, 1);
    std::wstring text;
    EXPECT_FALSE(ReadShortString(cursor, text));
    ByteCursor empty(nullptr, 0);
    EXPECT_FALSE(ReadShortString(empty, text));
}

TEST(ReadShortString, StreamFormMatchesMemoryForm) {
    const std::vector<uint8_t> good = ShortString(kGbkName);
    // After a good read the stream is left exactly at "rest".
    std::istringstream stream(std::string(good.begin(), good.end()) + "rest");
    std::wstring text;
    ASSERT_TRUE(ReadShortString(stream, text));
    EXPECT_EQ(text, L"游戏.txt");
    std::string rest;
    stream >> rest;
    EXPECT_EQ(rest, "rest");

    const std::vector<uint8_t> tooLong = ShortString(std::vector<uint8_t>(600, 'x'), 512);
    std::istringstream refused(std::string(tooLong.begin(), tooLong.end()));
    text = L"untouched";
    EXPECT_FALSE(ReadShortString(refused, text));
    EXPECT_EQ(text, L"untouched");

    // The prefix declares 5 bytes but only 2 follow. The length 4 is passed explicitly because the
    // literal contains a NUL byte.
    std::istringstream truncated(
        std::string("\x05\x00"
                    "ab",
                    4));
    EXPECT_FALSE(ReadShortString(truncated, text));
}

TEST(ByteCursor, NeverReadsPastTheEnd) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteCursor cursor(bytes, sizeof bytes);
    uint32_t word = 0;
    ASSERT_TRUE(cursor.ReadU32(word));
    // Bytes are read little-endian. A failed ReadU16 or Skip(2) does not advance, so Skip(1) can
    // still consume the last byte.
    EXPECT_EQ(word, 0x04030201u);
    uint16_t half = 0;
    EXPECT_FALSE(cursor.ReadU16(half));
    EXPECT_FALSE(cursor.Skip(2));
    EXPECT_TRUE(cursor.Skip(1));
    EXPECT_EQ(cursor.Remaining(), 0u);
}

}  // namespace
