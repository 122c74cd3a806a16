/*
 * Looks up the message text for an error code, sends WinINet's range to that module's table, and
 * trims the trailing line break and spaces.
 */
#include "base/system_text.h"

#include <windows.h>

namespace {

// WinINet's codes: the system's message table does not hold them, its module does.
constexpr unsigned long kWinInetFirst = 12000;
constexpr unsigned long kWinInetLast = 12175;

}  // namespace

std::wstring SystemText(unsigned long code) {
    if (code == 0) return std::wstring();
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE source = nullptr;
    // GetModuleHandleW loads nothing: if wininet.dll is not already in the process, source stays
    // null and only the system table is searched.
    if (code >= kWinInetFirst && code <= kWinInetLast) source = GetModuleHandleW(L"wininet.dll");
    if (source) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    wchar_t text[1024] = {};
    DWORD length = FormatMessageW(flags, source, code, 0, text, sizeof text / sizeof text[0], nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) --length;
    return std::wstring(text, length);
}
