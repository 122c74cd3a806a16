/*
 * Small text helpers: ASCII case folding, splitting and replacing, number and GUID formatting,
 * query-string handling, UTF-16 to UTF-8 and percent encoding, printf-style formatting and path
 * checks. Most stand alone; EncodeQueryValue chains Utf8Of and PercentEncode, and FormatGuidText
 * goes through FormatText.
 */
#include "base/core/text.h"

#include <cstdarg>
#include <cwchar>
#include <sstream>

// Only A to Z change; every other character keeps its case.
std::wstring LowerAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

std::wstring ReplaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement) {
    if (search.empty()) return text;
    size_t at = 0;
    // The search resumes after the inserted replacement, so a replacement that contains the search
    // text is not replaced again: replacing "a" with "aa" in "a" gives "aa".
    while ((at = text.find(search, at)) != std::wstring::npos) {
        text.replace(at, search.size(), replacement);
        at += replacement.size();
    }
    return text;
}

// Empty pieces between adjacent delimiters are kept but a trailing one is not: "a,,b," gives "a",
// "", "b", and an empty text gives no pieces.
std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t delimiter) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (size_t at = text.find(delimiter); at != std::wstring::npos; at = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::wstring> AppendToEach(const std::vector<std::wstring>& prefixes, const std::wstring& suffix) {
    std::vector<std::wstring> joined;
    joined.reserve(prefixes.size());
    for (const auto& prefix : prefixes) joined.push_back(prefix + suffix);
    return joined;
}

// Reads a leading number and ignores what follows, so "12abc" gives 12; a text that does not start
// with a number gives 0.
int32_t ParseInt(const std::wstring& text) {
    std::wistringstream stream(text);
    int32_t value = 0;
    stream >> value;
    return value;
}

std::wstring HexText(const uint8_t bytes[16]) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring hex;
    hex.reserve(32);
    for (int i = 0; i < 16; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 0x0F]);
    }
    return hex;
}

std::wstring FormatGuidText(const GuidFields& g) {
    return FormatText(L"%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", static_cast<unsigned>(g.data1),
                      static_cast<unsigned>(g.data2), static_cast<unsigned>(g.data3), g.data4[0], g.data4[1],
                      g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
}

// The value runs from just after the first "key=" to the next '&' or the end and is not decoded;
// with no "key=" the result is empty.
std::wstring GetQueryValue(const std::wstring& query, const std::wstring& key) {
    const size_t at = query.find(key + L"=");
    if (at == std::wstring::npos) return std::wstring();
    const size_t start = at + key.size() + 1;
    const size_t end = query.find(L'&', start);
    return query.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    // tail counts the continuation bytes: U+20AC has tail 2, so the lead byte is 0xE0 | 0x2 and
    // the continuation bytes are 0x82 and 0xAC.
    const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    static const uint8_t lead[] = {0, 0xC0, 0xE0, 0xF0};
    out.push_back(static_cast<char>(lead[tail] | (c >> (6 * tail))));
    for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6)
        out.push_back(static_cast<char>(0x80 | ((c >> shift) & 0x3F)));
}

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string Utf8Of(const std::wstring& text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        const uint32_t next = i + 1 < text.size() ? static_cast<uint32_t>(text[i + 1]) : 0;
        if (IsHighSurrogate(c) && IsLowSurrogate(next)) {
            // A high and low surrogate pair joins into one code point: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        // Unpaired surrogates, and values past U+10FFFF that only a 32-bit wchar_t can hold,
        // become U+FFFD so the output stays valid UTF-8.
        if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) c = 0xFFFD;
        AppendUtf8(utf8, c);
    }
    return utf8;
}

std::string PercentEncode(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        // Only letters, digits and -_.~ pass through; every other byte becomes %XX in upper-case
        // hex, so a space gives %20.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~';
        if (keep) {
            encoded.push_back(byte);
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 0x0F]);
        }
    }
    return encoded;
}

std::wstring EncodeQueryValue(const std::wstring& text) {
    const std::string encoded = PercentEncode(Utf8Of(text));
    // The encoded text is all ASCII, so widening it byte by byte is exact.
    return std::wstring(encoded.begin(), encoded.end());
}

// The result is limited to the 1023 characters that fit the buffer with its NUL.
std::wstring FormatText(const wchar_t* format, ...) {
    wchar_t buffer[1024];
    va_list args;
    va_start(args, format);
    const int written = std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
    va_end(args);
    // vswprintf reports failure (not a cut) when the text does not fit; keep what it wrote.
    if (written < 0) buffer[sizeof buffer / sizeof buffer[0] - 1] = L'\0';
    return buffer;
}

bool IsFullPath(const std::wstring& path) {
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    // A drive path needs a letter, a colon and a separator, so C:\x and c:/ count and C:x does
    // not; otherwise two separators must be followed by a name, as in \\server.
    if (path.size() >= 3 && path[1] == L':' && separator(path[2]))
        return (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

std::wstring FormatLocalTime(const std::tm& time, const wchar_t* format) {
    wchar_t buffer[128] = {};
    std::wcsftime(buffer, sizeof buffer / sizeof buffer[0], format, &time);
    return buffer;
}
