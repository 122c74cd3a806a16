// The short strings of the resource formats are in the system's ANSI code page (936 on the target), like
// every other narrow text of the launcher.
#include <windows.h>

#include <climits>

#include "base/ansi.h"
#include "base/core/short_string.h"

namespace {

unsigned RealCodePage(unsigned codePage) { return codePage == CP_ACP ? GetACP() : codePage; }

bool TakesOnlyTheInvalidCheck(unsigned page) { return page == CP_UTF8 || page == 54936; }

// Symbol, UTF-7 and the ISO 2022 and ISCII families.
bool TakesNoFlags(unsigned page) {
    return page == 42 || page == CP_UTF7 || (page >= 50220 && page <= 50229) || (page >= 57002 && page <= 57011);
}

}  // namespace

CodePageCall WideToCodePageCall(unsigned codePage, unsigned long flags, bool refuseLoss) {
    if (TakesOnlyTheInvalidCheck(codePage)) return CodePageCall{refuseLoss ? WC_ERR_INVALID_CHARS : 0ul, false};
    if (TakesNoFlags(codePage)) return CodePageCall{0, refuseLoss && codePage != CP_UTF7};
    return CodePageCall{flags, refuseLoss};
}

unsigned long CodePageToWideFlags(unsigned codePage, unsigned long flags) {
    if (TakesOnlyTheInvalidCheck(codePage)) return flags & MB_ERR_INVALID_CHARS;
    return TakesNoFlags(codePage) ? 0 : flags;
}

bool ToCodePage(const std::wstring& text, unsigned codePage, unsigned long flags, std::string& out, bool refuseLoss) {
    out.clear();
    if (text.empty()) return true;
    if (text.size() > INT_MAX) return false;
    const unsigned page = RealCodePage(codePage);
    CodePageCall call = WideToCodePageCall(page, flags, refuseLoss);
    BOOL lossy = FALSE;
    const auto convert = [&](char* to, int room) {
        return WideCharToMultiByte(page, call.flags, text.data(), static_cast<int>(text.size()), to, room, nullptr,
                                   call.askUsedDefault ? &lossy : nullptr);
    };
    int size = convert(nullptr, 0);
    const DWORD error = size > 0 ? 0 : GetLastError();
    // A code page with rules of its own: without its flags the text still converts, but loss goes unseen.
    if (size <= 0 && !refuseLoss && (error == ERROR_INVALID_FLAGS || error == ERROR_INVALID_PARAMETER)) {
        call = CodePageCall{};
        size = convert(nullptr, 0);
    }
    if (size <= 0 || lossy) return false;
    out.resize(size);
    if (convert(&out[0], size) == size && !lossy) return true;
    out.clear();
    return false;
}

bool FromCodePage(const char* bytes, size_t count, unsigned codePage, unsigned long flags, std::wstring& out) {
    out.clear();
    if (count == 0) return true;
    if (count > INT_MAX) return false;
    const unsigned page = RealCodePage(codePage);
    const unsigned long taken = CodePageToWideFlags(page, flags);
    const int length = static_cast<int>(count);
    const int size = MultiByteToWideChar(page, taken, bytes, length, nullptr, 0);
    if (size <= 0) return false;
    out.resize(size);
    if (MultiByteToWideChar(page, taken, bytes, length, &out[0], size) == size) return true;
    out.clear();
    return false;
}

bool AnsiToWide(const char* bytes, size_t count, std::wstring& out) {
    return FromCodePage(bytes, count, CP_ACP, 0, out);
}

// A name the code page cannot hold exactly (no best fit either) is refused rather than written as another.
bool WideToAnsi(const std::wstring& text, std::string& out) {
    return ToCodePage(text, CP_ACP, WC_NO_BEST_FIT_CHARS, out, true);
}
