// Small text operations shared by the whole launcher. Pure C++: no platform headers.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Replaces every occurrence of `search` (never empty) in `text`, left to right; the search resumes after
// the inserted replacement, so a replacement containing `search` is not replaced again.
std::wstring ReplaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement);

// Pieces between delimiters. Empty pieces between adjacent delimiters or before a leading one are kept;
// the piece after the last delimiter only when it is not empty.
std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t delimiter);

// The text with its ASCII letters in lower case; every other character as it is (the letters of URLs,
// hexadecimal digits and the game's file names).
std::wstring LowerAscii(std::wstring text);

std::vector<std::wstring> AppendToEach(const std::vector<std::wstring>& prefixes, const std::wstring& suffix);

// One integer by formatted stream extraction; 0 when none can be read.
int32_t ParseInt(const std::wstring& text);

// Sixteen bytes as 32 lower-case hexadecimal digits.
std::wstring HexText(const uint8_t bytes[16]);

struct GuidFields {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// The 36-character upper-case registry form without braces.
std::wstring FormatGuidText(const GuidFields& guid);

// The text after the first "key=" in `query`, up to the next "&". A plain substring search: the first
// occurrence wins, even inside a longer key name.
std::wstring GetQueryValue(const std::wstring& query, const std::wstring& key);

// The UTF-8 bytes of a text (UTF-16 on Windows, UTF-32 elsewhere); a lone surrogate, or a value that is
// no character, becomes U+FFFD.
std::string Utf8Of(const std::wstring& text);

// Every byte but the unreserved ASCII ones (letters, digits, "-_.~") as "%XX" with upper-case digits.
std::string PercentEncode(const std::string& bytes);

// A text as one query value that a web server decodes back to it: its UTF-8 bytes, percent-encoded.
std::wstring EncodeQueryValue(const std::wstring& text);

// Whether `path` names a place by a full path: a drive's ("C:\...") or a share's ("\\server\share...").
// A relative path, or one from the current drive's root, depends on where the process happens to be.
bool IsFullPath(const std::wstring& path);

// printf-style formatting into a wide string; the result is cut at 1023 characters.
std::wstring FormatText(const wchar_t* format, ...);

// Local time as text in a strftime-style format.
std::wstring FormatLocalTime(const std::tm& time, const wchar_t* format);
