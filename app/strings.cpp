/*
 * Converts between UTF-16 and narrow text with the Windows code page calls, and makes GUID texts.
 */
#include "app/strings.h"

#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "app/core/text.h"

bool ToNarrow(const wchar_t* text, std::string& out) {
    if (!text) return false;
    // A length of -1 counts the terminating NUL into size, and assign then stops at that NUL, so
    // the result ends at the first NUL.
    const int size = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::vector<char> buffer(size);
    if (WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, -1, buffer.data(), size, nullptr, nullptr) <= 0)
        return false;
    out.assign(buffer.data());
    return true;
}

bool ToCodePage(const std::wstring& text, unsigned codePage, unsigned long flags, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const int length = static_cast<int>(text.size());
    // With an explicit length no terminator is written or counted, and embedded NULs are converted
    // as ordinary characters.
    const int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    out.resize(size);
    if (WideCharToMultiByte(codePage, flags, text.data(), length, &out[0], size, nullptr, nullptr) == size) return true;
    out.clear();
    return false;
}

bool ToWide(const char* text, std::wstring& out) {
    if (!text) return false;
    const int size = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
    if (size <= 0) return false;
    std::vector<wchar_t> buffer(size);
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, buffer.data(), size) <= 0) return false;
    out.assign(buffer.data());
    return true;
}

std::wstring NewGuidText() {
    static std::mutex lock;
    static std::wstring last;
    GUID guid;
    const bool made = SUCCEEDED(CoCreateGuid(&guid));
    // CoCreateGuid runs outside the lock, which guards only the shared last text; a failed call
    // returns that text again, or an empty one if no call has succeeded yet.
    std::lock_guard<std::mutex> hold(lock);
    if (made) {
        GuidFields fields{guid.Data1, guid.Data2, guid.Data3, {}};
        std::memcpy(fields.data4, guid.Data4, sizeof fields.data4);
        last = FormatGuidText(fields);
    }
    return last;
}
