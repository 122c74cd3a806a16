// Fuzz bytes as the texts the launcher reads, and a check that ends the run when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

// The bytes cut at every 0x1E (record separator) into at least `count` pieces (missing ones empty), so
// seeds stay readable.
inline std::vector<std::string> Pieces(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x1E) pieces.emplace_back();
        else pieces.back().push_back(static_cast<char>(data[i]));
    }
    if (pieces.size() < count) pieces.resize(count);
    return pieces;
}

inline size_t TailOf(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

// UTF-8 read leniently, so that every code unit a page or file could hand over is reachable: encoded
// surrogates and values past U+10FFFF are kept, and a byte that starts no sequence stands for itself.
inline std::wstring WideOf(const std::string& bytes) {
    std::wstring text;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        size_t tail = TailOf(lead);
        bool complete = i + tail < bytes.size();
        for (size_t k = 1; complete && k <= tail; ++k)
            complete = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (!complete) tail = 0;
        uint32_t value = tail ? lead & (0x3Fu >> tail) : lead;
        for (size_t k = 1; k <= tail; ++k) value = value << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        text.push_back(static_cast<wchar_t>(value));
        i += 1 + tail;
    }
    return text;
}

// What a web server's query parser reads back from a value ("%XX" decoded, "+" as a blank); false when
// the value holds a raw byte that is not unreserved ASCII, or a broken escape: an encoder's output
// never does.
inline bool DecodeQueryValue(const std::string& value, std::string* bytes) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    bytes->clear();
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '%') {
            if (i + 2 >= value.size() || hex(value[i + 1]) < 0 || hex(value[i + 2]) < 0) return false;
            bytes->push_back(static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2])));
            i += 2;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '_' || c == '.' || c == '~') {
            bytes->push_back(c);
        } else {
            return false;
        }
    }
    return true;
}
