/*
 * Turns raw answers from disks, processors and network adapters into short text pieces. Every byte
 * is read through a bounded ByteSpan, so a short answer gives empty or shorter text instead of a
 * read past its end. Disk serials come from three answer layouts: ATA IDENTIFY pages, storage
 * descriptors and media serial answers. They are collected in a DiskSerialList, and the last two
 * layouts must pass IsAcceptedSerial first. The remaining helpers format CPUID registers and
 * hardware addresses, and append the pieces into the fixed raw-text buffer.
 */
#include "telemetry/core/machine_text.h"

#include <algorithm>

#include "base/core/text.h"

namespace {

constexpr size_t kSerialFirstWord = 10;
constexpr size_t kSerialWords = 10;
constexpr size_t kModelFirstByte = 27 * 2;
constexpr size_t kSerialOffsetField = 24;
constexpr size_t kMediaHeaderBytes = 16;
constexpr size_t kIdeControllers = 4;
constexpr size_t kIdeSlots = 8;
constexpr size_t kIdentifyBytes = 512;

// Bytes up to the first NUL or the end of the span.
size_t TextLength(ByteSpan text) {
    size_t length = 0;
    while (length < text.size && text.data[length] != 0) ++length;
    return length;
}

// An index past the end reads as 0, so HexPairSerial can take whole four-character groups even
// when the text ends inside one.
uint8_t ByteAt(ByteSpan span, size_t index) { return index < span.size ? span.data[index] : 0; }

unsigned HexDigitValue(uint8_t c) {
    // '0' falls through to the final return, which gives the same value, 0.
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

void AppendSerialCharacter(std::wstring& text, unsigned value) {
    // Dropping spaces removes the padding of the fixed-width ATA fields wherever it sits.
    if (value != 0 && value != ' ') text.push_back(static_cast<wchar_t>(value));
}

std::wstring Accepted(std::wstring serial) { return IsAcceptedSerial(serial) ? serial : std::wstring(); }

}  // namespace

ByteSpan ByteSpan::From(size_t offset) const {
    // A default span has size 0, so any offset gives an empty span.
    if (offset >= size) return ByteSpan{};
    return ByteSpan{data + offset, size - offset};
}

std::wstring AtaSerialText(ByteSpan identify) {
    const ByteSpan field = identify.From(kSerialFirstWord * 2);
    if (field.size < kSerialWords * 2) return std::wstring();
    std::wstring serial;
    for (size_t i = 0; i < kSerialWords * 2; ++i) {
        // i ^ 1 swaps the two bytes of each word: bytes 'B','A','D','C' give "ABCD".
        const uint8_t c = field.data[i ^ 1];  // high byte first
        if (c == 0) break;
        AppendSerialCharacter(serial, c);
    }
    return serial;
}

bool HasAtaModelNumber(ByteSpan identify) { return ByteAt(identify, kModelFirstByte) != 0; }

std::wstring StorageQuerySerial(ByteSpan descriptor) {
    if (descriptor.size < kSerialOffsetField + 4) return std::wstring();
    uint32_t offset = 0;
    // Bytes 24 to 27 are assembled little-endian: 10 00 00 00 gives offset 16.
    for (size_t i = 0; i < 4; ++i) offset |= static_cast<uint32_t>(descriptor.data[kSerialOffsetField + i]) << (8 * i);
    // From clips the text to the descriptor, so an offset at or past the end gives empty text.
    if (offset == 0) return std::wstring();
    const ByteSpan text = descriptor.From(offset);
    return Accepted(HexPairSerial(ByteSpan{text.data, TextLength(text)}));
}

std::wstring HexPairSerial(ByteSpan text) {
    // Two hex digits make one character value: "41" gives 4*16+1 = 65, 'A'.
    auto pair = [&](size_t at) { return HexDigitValue(ByteAt(text, at)) * 16 + HexDigitValue(ByteAt(text, at + 1)); };
    std::wstring serial;
    for (size_t group = 0; group < text.size; group += 4) {
        // Within a group the second pair comes first: "4142" gives 'B' then 'A'.
        AppendSerialCharacter(serial, pair(group + 2));
        AppendSerialCharacter(serial, pair(group));
    }
    return serial;
}

std::wstring MediaSerialText(ByteSpan answer) {
    const ByteSpan data = answer.From(kMediaHeaderBytes);
    const size_t length = TextLength(data);
    std::wstring serial;
    // Only the first byte of each four-byte unit is kept; `length` stops at the first NUL, so
    // every index read stays inside the span.
    for (size_t i = 0; i < length; i += 4) AppendSerialCharacter(serial, data.data[i]);
    return Accepted(serial);
}

bool IsAcceptedSerial(const std::wstring& serial) {
    if (serial.empty()) return false;
    const wchar_t c = serial[0];
    // Only ASCII counts: a first character from U+0080 upward is rejected.
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool DiskSerialList::Add(const std::wstring& serial) {
    if (serial.empty() || Full()) return false;
    entries_.push_back(serial.substr(0, kMaxLength));
    return true;
}

void AddIdeDriverSerials(ByteSpan block, DiskSerialList& list) {
    const size_t identifyStart = kIdeControllers + kIdeSlots;
    for (size_t slot = 0; slot < kIdeSlots; ++slot) {
        // Slot s needs its own presence byte at 4+s and its controller's byte at s/2, with two
        // slots per controller: slot 5 checks bytes 9 and 2.
        if (ByteAt(block, kIdeControllers + slot) == 0 || ByteAt(block, slot / 2) == 0) continue;
        // Slot s's page starts at 12 + 512*s. A block cut inside a page gives a shorter span, and
        // AtaSerialText returns empty text when that span ends before byte 40.
        const ByteSpan identify = block.From(identifyStart + slot * kIdentifyBytes);
        list.Add(AtaSerialText(ByteSpan{identify.data, std::min(identify.size, kIdentifyBytes)}));
    }
}

std::wstring CpuidText(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
    return FormatText(L"%08X-%08X-%08X-%08X", static_cast<unsigned>(eax), static_cast<unsigned>(ebx),
                      static_cast<unsigned>(ecx), static_cast<unsigned>(edx));
}

std::wstring AdapterAddressText(ByteSpan address) {
    if (address.size < 6) return std::wstring();
    const uint8_t* a = address.data;
    return FormatText(L"%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
}

bool IsPciInstanceId(const std::wstring& instanceId) {
    if (instanceId.size() < 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        const wchar_t c = instanceId[i];
        // Only ASCII capitals are folded, which is enough to compare with "pci".
        const wchar_t lower = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        if (lower != L"pci"[i]) return false;
    }
    return true;
}

void AppendRawText(wchar_t* buffer, size_t capacity, const std::wstring& part) {
    if (capacity == 0) return;
    size_t length = 0;
    while (length < capacity - 1 && buffer[length] != L'\0') ++length;
    // Copies while room remains for the terminator: capacity 5 holding "ab" plus "xyz" gives
    // "abxy".
    for (size_t i = 0; i < part.size() && length < capacity - 1; ++i) buffer[length++] = part[i];
    buffer[length] = L'\0';
}
