/*
 * Checks names from manifests and packages before they become paths below the game folder.
 * IsSafeRelativePath first scans the whole text for a leading separator, a colon or a control
 * character, then splits at either separator and refuses any segment that is only dots and blanks
 * or that is a device name. IsSafeFileName adds that no separator appears. NormalizeFolderText
 * rebuilds a folder text from its kept segments and passes the result through the same check
 * before writing it.
 */
#include "update/core/path_safety.h"

#include <cwctype>
#include <utility>

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// towupper maps each wide character on its own, so the device comparisons below match any letter
// case.
std::wstring Upper(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The system's port numbers: 0 to 9, and the superscript one, two and three (U+00B9, U+00B2, U+00B3) that
// its code page 1252 names as digits.
bool IsPortDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || c == 0xB9 || c == 0xB2 || c == 0xB3; }

// The base is everything before the first dot, so trailing dots and any extension go. For example
// "nul.txt" gives "NUL" and "com1.log" gives "COM1", which has four letters and a port digit.
// "COM10" has five letters, so it is not a port.
bool IsDeviceName(const std::wstring& segment) {
    // Windows ignores the extension and trailing blanks and dots: "nul.txt" and "CON " are devices too.
    std::wstring base = Upper(segment.substr(0, segment.find(L'.')));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0))
        return IsPortDigit(base[3]);
    return false;
}

// An empty segment, as between two separators or after a final one, is not refused here.
bool IsDotsAndBlanks(const std::wstring& segment) {
    if (segment.empty()) return false;
    for (wchar_t c : segment)
        if (c != L'.' && c != L' ') return false;
    return true;
}

}  // namespace

bool IsSafeRelativePath(const std::wstring& path, bool allowEmpty) {
    if (path.empty()) return allowEmpty;
    if (IsSeparator(path[0])) return false;
    for (wchar_t c : path)
        if (c < 0x20 || c == L':') return false;
    size_t start = 0;
    // The loop runs with start equal to size, so the segment after a final separator is visited
    // too. For "a/" the segments are "a" and "".
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::wstring segment = path.substr(start, end - start);
        if (IsDotsAndBlanks(segment) || IsDeviceName(segment)) return false;
        start = end + 1;
    }
    return true;
}

bool IsSafeFileName(const std::wstring& name) {
    return name.find_first_of(L"/\\") == std::wstring::npos && IsSafeRelativePath(name);
}

bool NormalizeFolderText(const std::wstring& text, std::wstring& folder) {
    // This is refused before splitting because splitting drops empty segments and would turn
    // "//server/share" into a relative "server/share".
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) return false;
    std::wstring joined;
    bool endsInFolder = true;
    for (size_t start = 0; start <= text.size();) {
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        const std::wstring segment = text.substr(start, end - start);
        // This tracks only the last segment. For "./a/./" the segments are ".", "a", "." and "",
        // which give "a", and the empty last segment adds "/" for "a/". For "a/b" the result is
        // "a/b", and for "." it is "".
        endsInFolder = segment.empty() || segment == L".";
        if (!endsInFolder) joined += (joined.empty() ? L"" : L"/") + segment;
        start = end + 1;
    }
    if (endsInFolder && !joined.empty()) joined += L'/';
    // allowEmpty lets the top folder "" through. `folder` is assigned only after the check passes.
    if (!IsSafeRelativePath(joined, true)) return false;
    folder = std::move(joined);
    return true;
}
