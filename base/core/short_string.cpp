/*
 * Reads little-endian integers and length-prefixed ANSI strings from memory or from a stream. Both
 * string readers check the length against kMaxShortStringBytes, then share StoreShortString, which
 * cuts the text at its first NUL and converts it.
 */
#include "base/core/short_string.h"

#include <cstring>

bool ByteCursor::ReadU16(uint16_t& value) {
    if (left_ < 2) return false;
    // Low byte first: the bytes 0x05 0x00 read as 5.
    value = static_cast<uint16_t>(data_[0] | (data_[1] << 8));
    return Skip(2);
}

bool ByteCursor::ReadU32(uint32_t& value) {
    if (left_ < 4) return false;
    value = static_cast<uint32_t>(data_[0]) | (static_cast<uint32_t>(data_[1]) << 8) |
            (static_cast<uint32_t>(data_[2]) << 16) | (static_cast<uint32_t>(data_[3]) << 24);
    return Skip(4);
}

bool ByteCursor::Skip(size_t count) {
    if (count > left_) return false;
    data_ += count;
    left_ -= count;
    return true;
}

namespace {

bool StoreShortString(const char* bytes, size_t count, std::wstring& out) {
    const void* nul = std::memchr(bytes, 0, count);
    const size_t textBytes = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : count;
    std::wstring text;
    if (!AnsiToWide(bytes, textBytes, text)) return false;
    // Converting into a local first leaves out untouched when the conversion fails.
    out = std::move(text);
    return true;
}

}  // namespace

bool ReadShortString(ByteCursor& cursor, std::wstring& out) {
    uint16_t length = 0;
    // Reading through a copy means the caller's cursor moves only after the whole string has been
    // read and converted.
    ByteCursor probe = cursor;
    if (!probe.ReadU16(length) || length > kMaxShortStringBytes || probe.Remaining() < length) return false;
    const char* bytes = reinterpret_cast<const char*>(probe.Position());
    if (!StoreShortString(bytes, length, out)) return false;
    probe.Skip(length);
    cursor = probe;
    return true;
}

bool ReadShortString(std::istream& stream, std::wstring& out) {
    unsigned char prefix[2];
    if (!stream.read(reinterpret_cast<char*>(prefix), 2)) return false;
    const uint16_t length = static_cast<uint16_t>(prefix[0] | (prefix[1] << 8));
    if (length > kMaxShortStringBytes) return false;
    // The length check above keeps this read within the 511-byte buffer.
    char bytes[kMaxShortStringBytes];
    if (!stream.read(bytes, length)) return false;
    return StoreShortString(bytes, length, out);
}
