// libFuzzer target: names from manifests and packages as the path check sees them. A path it accepts
// never leaves the folder it is appended to: no root, no drive or stream, no ".." (after the trimming
// Windows does), no control character and no device name.
#include <algorithm>

#include "tests/fuzz/fuzz_text.h"
#include "update/core/path_safety.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// What Windows opens for a segment: trailing dots and blanks dropped.
std::wstring Trimmed(std::wstring segment) {
    while (!segment.empty() && (segment.back() == L'.' || segment.back() == L' ')) segment.pop_back();
    return segment;
}

bool NamesADevice(const std::wstring& segment) {
    std::wstring base = Trimmed(segment.substr(0, segment.find(L'.')));
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    static const wchar_t* const names[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : names)
        if (base == name) return true;
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

void CheckAccepted(const std::wstring& path) {
    FUZZ_CHECK(!path.empty() && !IsSeparator(path[0]));
    for (wchar_t c : path) FUZZ_CHECK(c >= 0x20 && c != L':');
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::wstring segment = path.substr(start, end - start);
        if (!segment.empty()) {
            const std::wstring opened = Trimmed(segment);
            FUZZ_CHECK(!opened.empty() && opened != L".");  // what ".", ".." and ". ." come to
            FUZZ_CHECK(!NamesADevice(segment));
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring path = WideOf(std::string(reinterpret_cast<const char*>(data), size));
    const bool safe = IsSafeRelativePath(path);
    FUZZ_CHECK(IsSafeRelativePath(path, true) == (safe || path.empty()));
    if (safe) CheckAccepted(path);
    std::wstring folder;
    if (NormalizeFolderText(path, folder)) {
        if (!folder.empty()) CheckAccepted(folder);
        std::wstring again;  // a joined folder text is its own join
        FUZZ_CHECK(NormalizeFolderText(folder, again) && again == folder);
    }
    return 0;
}
