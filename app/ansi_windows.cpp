// The short strings of the resource formats are in the thread's ANSI code page (936 on the target).
#include <windows.h>

#include <vector>

#include "app/core/short_string.h"

// Converts in two passes with the thread's ANSI code page: the first call, given no buffer,
// returns the wide length needed, and the second fills a buffer of exactly that size.
bool AnsiToWide(const char* bytes, size_t count, std::wstring& out) {
    out.clear();
    if (count == 0) return true;
    const int length = static_cast<int>(count);
    const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, length, nullptr, 0);
    // Zero means the bytes could not be converted; out stays empty.
    if (size <= 0) return false;
    std::vector<wchar_t> buffer(size);
    if (MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, length, buffer.data(), size) != size) return false;
    out.assign(buffer.data(), size);
    return true;
}

// The reverse direction, also sized by a first pass; it fails when any character has no form in
// the code page, because the lossy flag reports a substituted default character.
bool WideToAnsi(const std::wstring& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const int length = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), length, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return false;
    out.resize(size);
    return WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), length, &out[0], size, nullptr, nullptr) == size;
}
