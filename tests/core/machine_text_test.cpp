#include "telemetry/core/machine_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixtures are vectors of exactly the bytes a device answered, so that the sanitizers see any read past.
ByteSpan Span(const Bytes& bytes) { return ByteSpan{bytes.data(), bytes.size()}; }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// 512 bytes of IDENTIFY data whose serial field reads `field` (20 characters) in the standard's order:
// each little-endian word holds the earlier character in its high byte.
Bytes Identify(const std::string& field) {
    Bytes data(512, 0);
    for (size_t i = 0; i < field.size() && i < 20; ++i) data[20 + (i ^ 1)] = static_cast<uint8_t>(field[i]);
    return data;
}

TEST(AtaSerialText, HighByteFirstWithoutSpacesUpToANul) {
    struct Case {
        std::string field;
        std::wstring expected;
    } cases[] = {
        {"    WD-WCAV12345678 ", L"WD-WCAV12345678"},
        {"S1 AB 2 ", L"S1AB2"},                             // inner spaces go too
        {"ABCDEFGHIJKLMNOPQRST", L"ABCDEFGHIJKLMNOPQRST"},  // the field is full
        {std::string("AB\0CD", 5), L"AB"},
        {std::string("\0BCD", 4), L""},
        {"                    ", L""},
        {"Z\xC8", L"Z\u00C8"},  // bytes become characters one to one
    };
    for (const Case& c : cases) EXPECT_EQ(AtaSerialText(Span(Identify(c.field))), c.expected) << c.field;
}

TEST(AtaSerialText, TheFieldEndsAtWord19AndMustBeThere) {
    Bytes data = Identify("12345678901234567890");
    data[40] = 'X';  // word 20 is not part of the serial
    EXPECT_EQ(AtaSerialText(Span(data)), L"12345678901234567890");

    const Bytes exact(data.begin(), data.begin() + 40);
    EXPECT_EQ(AtaSerialText(Span(exact)), L"12345678901234567890");
    const Bytes cut(data.begin(), data.begin() + 39);
    EXPECT_EQ(AtaSerialText(Span(cut)), L"");
    EXPECT_EQ(AtaSerialText(ByteSpan{}), L"");
}

TEST(HasAtaModelNumber, LooksAtTheFirstByteOfWord27) {
    Bytes data(512, 0);
    EXPECT_FALSE(HasAtaModelNumber(Span(data)));
    data[54] = 'S';
    EXPECT_TRUE(HasAtaModelNumber(Span(data)));
    data[54] = 0;
    data[55] = 'S';  // the other byte of the word does not count
    EXPECT_FALSE(HasAtaModelNumber(Span(data)));
    const Bytes cut(54, 'S');
    EXPECT_FALSE(HasAtaModelNumber(Span(cut)));
}

TEST(HexPairSerial, SecondPairThenFirstPairOfEachGroup) {
    struct Case {
        std::string text;
        std::wstring expected;
    } cases[] = {
        {"44573135", L"WD51"},
        {"6a6B", L"kj"},  // either case of hexadecimal digit
        {"3030", L"00"},  // '0' counts 0 and 0x30 is a character like any other
        {"0041", L"A"},   // a value of 0 is dropped
        {"2041", L"A"},   // so is a space
        {"3G41", L"A0"},  // other characters count 0: "3G" is 0x30
        {"zz41", L"A"},
        {"414", L"@A"},  // the last group runs past the end, which counts 0: "4" is 0x40
        {"41", L"A"},
        {"FFff", L"\u00FF\u00FF"},
        {"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(HexPairSerial(Span(Text(c.text))), c.expected) << c.text;
}

// A storage device descriptor whose serial-number offset (at byte 24) is `offset`, with `tail` at byte 28.
Bytes Descriptor(uint32_t offset, const std::string& tail) {
    std::string bytes(28, '\0');
    for (int i = 0; i < 4; ++i) bytes[24 + i] = static_cast<char>(offset >> (8 * i));
    return Text(bytes + tail);
}

TEST(StorageQuerySerial, DecodesTheTextAtTheSerialOffset) {
    struct Case {
        Bytes descriptor;
        std::wstring expected;
    } cases[] = {
        {Descriptor(32, std::string("VEND", 4) + std::string("44573135\0"
                                                             "3333",
                                                             13)),
         L"WD51"},                              // ends at NUL
        {Descriptor(28, "44573135"), L"WD51"},  // runs to the end of the answer
        {Descriptor(28, "412D3135"), L""},      // "-A51": does not start with a letter or digit
        {Descriptor(28, "2020"), L""},
        {Descriptor(0, "44573135"), L""},  // offset 0: no serial
        {Descriptor(36, "44573135"), L""},
        {Descriptor(0xFFFFFFF0u, "44573135"), L""},
        {Bytes(27, 0), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(StorageQuerySerial(Span(c.descriptor)), c.expected);
}

Bytes MediaAnswer(const std::string& data) { return Text(std::string(16, '\xEE') + data); }

TEST(MediaSerialText, EveryFourthCharacterAfterTheHeader) {
    struct Case {
        Bytes answer;
        std::wstring expected;
    } cases[] = {
        {MediaAnswer(std::string("A...B...C...\0", 13)), L"ABC"},
        {MediaAnswer("A... ...B"), L"AB"},  // spaces in the stride are dropped
        {MediaAnswer(std::string("A...\0...B", 9)), L"A"},
        {MediaAnswer("A...B.."), L"AB"},  // no terminator: the answer's end
        {MediaAnswer("#...A"), L""},      // must start with a letter or digit
        {MediaAnswer(""), L""},
        {Bytes(10, 'A'), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(MediaSerialText(Span(c.answer)), c.expected);
}

TEST(IsAcceptedSerial, FirstCharacterAnAsciiLetterOrDigit) {
    for (const wchar_t* good : {L"a", L"Z-1", L"0", L"9 "}) EXPECT_TRUE(IsAcceptedSerial(good)) << good;
    for (const wchar_t* bad : {L"", L" A", L"-1", L"\u00C0A", L"\uFF21"}) EXPECT_FALSE(IsAcceptedSerial(bad)) << bad;
}

TEST(DiskSerialList, CutsLongSerialsAndHoldsAtMost32) {
    DiskSerialList list;
    EXPECT_FALSE(list.Add(L""));
    ASSERT_TRUE(list.Add(std::wstring(63, L'a') + L"bc"));
    EXPECT_EQ(list.Entry(0), std::wstring(63, L'a'));
    for (int i = 1; i < 32; ++i) ASSERT_TRUE(list.Add(std::to_wstring(i)));
    EXPECT_TRUE(list.Full());
    EXPECT_FALSE(list.Add(L"late"));
    ASSERT_EQ(list.Count(), 32u);
    EXPECT_EQ(list.Entry(1), L"1");
    EXPECT_EQ(list.Entry(31), L"31");
}

TEST(AddIdeDriverSerials, SlotsWithDiskAndControllerPresent) {
    Bytes block(4 + 8 + 8 * 512, 0);
    auto fill = [&](size_t slot, const std::string& serial) {
        const Bytes identify = Identify(serial);
        std::copy(identify.begin(), identify.end(), block.begin() + 12 + slot * 512);
        block[4 + slot] = 1;
    };
    fill(0, "SLOT0");
    fill(3, "SLOT3");  // its controller (1) is absent
    fill(5, "SLOT5");
    fill(7, "SLOT7");
    block[0] = block[2] = block[3] = 1;

    DiskSerialList list;
    AddIdeDriverSerials(Span(block), list);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Entry(0), L"SLOT0");
    EXPECT_EQ(list.Entry(1), L"SLOT5");
    EXPECT_EQ(list.Entry(2), L"SLOT7");

    const Bytes cut(block.begin(), block.begin() + 12 + 5 * 512 + 30);  // ends inside slot 5's serial
    DiskSerialList fromCut;
    AddIdeDriverSerials(Span(cut), fromCut);
    ASSERT_EQ(fromCut.Count(), 1u);
    EXPECT_EQ(fromCut.Entry(0), L"SLOT0");
}

TEST(CpuidText, FourRegistersInUpperCaseHex) {
    EXPECT_EQ(CpuidText(0x000306A9, 0x02100800, 0x7FBAE3FF, 0xBFEBFBFF), L"000306A9-02100800-7FBAE3FF-BFEBFBFF");
    EXPECT_EQ(CpuidText(0, 0, 0, 0xFFFFFFFF), L"00000000-00000000-00000000-FFFFFFFF");
}

TEST(AdapterAddressText, FirstSixBytes) {
    const Bytes address = {0x00, 0x1a, 0x2B, 0xc3, 0x04, 0xF5, 0x66, 0x77};
    EXPECT_EQ(AdapterAddressText(Span(address)), L"001A2BC304F5");
    const Bytes shortAddress(address.begin(), address.begin() + 5);
    EXPECT_EQ(AdapterAddressText(Span(shortAddress)), L"");
}

TEST(IsPciInstanceId, FirstThreeCharactersInAnyCase) {
    for (const wchar_t* pci : {L"PCI\\VEN_8086&DEV_100E", L"pci\\ven_10ec", L"Pci"}) EXPECT_TRUE(IsPciInstanceId(pci));
    for (const wchar_t* other : {L"ROOT\\NET\\0000", L"USB\\VID_0B95", L"PC", L"", L" PCI"})
        EXPECT_FALSE(IsPciInstanceId(other)) << other;
}

TEST(AppendRawText, AppendsAndNeverPassesTheBuffer) {
    wchar_t raw[kRawTextCapacity] = {};
    AppendRawText(raw, kRawTextCapacity, std::wstring(35, L'C'));
    AppendRawText(raw, kRawTextCapacity, std::wstring(63, L'D'));
    AppendRawText(raw, kRawTextCapacity, L"");
    AppendRawText(raw, kRawTextCapacity, std::wstring(12, L'A'));
    EXPECT_EQ(std::wstring(raw), std::wstring(35, L'C') + std::wstring(63, L'D') + std::wstring(12, L'A'));

    AppendRawText(raw, kRawTextCapacity, std::wstring(40, L'E'));
    EXPECT_EQ(std::wstring(raw),
              std::wstring(35, L'C') + std::wstring(63, L'D') + std::wstring(12, L'A') + std::wstring(17, L'E'));
    AppendRawText(raw, kRawTextCapacity, L"F");
    EXPECT_EQ(std::wstring(raw).size(), 127u);

    wchar_t unterminated[4] = {L'a', L'b', L'c', L'd'};
    AppendRawText(unterminated, 4, L"x");
    EXPECT_EQ(std::wstring(unterminated), L"abc");
}

}  // namespace
