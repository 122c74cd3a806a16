/*
 * Writes bytes as lower-case hexadecimal, and hashes a whole string with one Sha256 call.
 */
#include "update/core/sha256.h"

std::string HexOf(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The high nibble goes first, so byte 0x3A becomes "3a".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

std::string Sha256Hex(const std::string& bytes) {
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.HexDigest();
}
