/*
 * Converts hexadecimal text to raw bytes, gets the raw SHA-256 digest through its hexadecimal
 * form, and builds the URL where an object's signature is published.
 */
#include "update/core/signature.h"

#include "update/core/sha256.h"

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string BytesOfHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::string();
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = DigitValue(hex[i]), low = DigitValue(hex[i + 1]);
        // One bad digit anywhere empties the whole result rather than returning a partial one.
        if (high < 0 || low < 0) return std::string();
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// A failed hash gives empty text, and empty text converts to empty bytes, so the failure stays
// visible as empty.
std::string Sha256Digest(const std::string& bytes) { return BytesOfHex(Sha256Hex(bytes)); }

std::wstring SignatureUrl(const std::wstring& url) {
    // For "x/a.zip?v=2" the result is "x/a.zip.sig?v=2". Without a query, ".sig" is appended at
    // the end.
    const size_t query = url.find_first_of(L"?#");
    if (query == std::wstring::npos) return url + L".sig";
    return url.substr(0, query) + L".sig" + url.substr(query);
}
