// The length-prefixed "short string" of the manifest and package formats: a 16-bit little-endian byte
// count, then that many bytes of ANSI (code page 936) text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

// A read-only window over bytes that never reads past its end.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    size_t Remaining() const { return left_; }
    const uint8_t* Position() const { return data_; }

    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool Skip(size_t count);

private:
    const uint8_t* data_;
    size_t left_;
};

// Longest short string the formats allow; longer lengths (and those negative as signed 16-bit values)
// are refused.
constexpr uint16_t kMaxShortStringBytes = 511;

// Both forms return false and leave `out` and the cursor/stream position meaning nothing on a refused
// length, a truncated input or bytes that do not convert; `out` is only assigned on success. Success
// advances past 2 + length bytes. The text is stored up to its first NUL.
bool ReadShortString(ByteCursor& cursor, std::wstring& out);
bool ReadShortString(std::istream& stream, std::wstring& out);

// Converts ANSI bytes (the system's ANSI code page on Windows, code page 936 elsewhere) to wide text, and
// back for the writers of the formats (a character the code page lacks fails the conversion).
bool AnsiToWide(const char* bytes, size_t count, std::wstring& out);
bool WideToAnsi(const std::wstring& text, std::string& out);
