/*
 * Wraps the code-page helpers of base/core/text.h for the system ANSI code page and formats fresh
 * GUIDs. Each conversion builds its result in a local, so the caller's string changes only on
 * success. The GUID text of the last success is kept under a mutex.
 */
#include "base/strings.h"

#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <mutex>

#include "base/core/text.h"

bool ToNarrow(const wchar_t* text, std::string& out) {
    std::string narrow;
    if (!text || !ToCodePage(text, CP_ACP, WC_COMPOSITECHECK, narrow)) return false;
    out.assign(narrow.c_str());
    return true;
}

bool ToWide(const char* text, std::wstring& out) {
    std::wstring wide;
    if (!text || !FromCodePage(text, std::strlen(text), CP_ACP, MB_PRECOMPOSED, wide)) return false;
    out = wide;
    return true;
}

std::wstring NewGuidText() {
    static std::mutex lock;
    static std::wstring last;
    GUID guid;
    // CoCreateGuid runs outside the lock; only the shared cached text is guarded.
    const bool made = SUCCEEDED(CoCreateGuid(&guid));
    std::lock_guard<std::mutex> hold(lock);
    if (made) {
        GuidFields fields{guid.Data1, guid.Data2, guid.Data3, {}};
        std::memcpy(fields.data4, guid.Data4, sizeof fields.data4);
        last = FormatGuidText(fields);
    }
    return last;
}
