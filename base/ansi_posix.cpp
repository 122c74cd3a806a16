// Code page 936 conversion for the native build (operator tools, tests, fuzzing).
#include "base/core/short_string.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Converts `count` bytes with iconv; false for bytes that do not convert.
bool Convert(const char* to, const char* from, const char* bytes, size_t count, std::vector<char>& out) {
    // A fresh converter is opened on each call and closed before returning, so no shift state
    // carries over between conversions.
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    // Four output bytes per input byte, plus four spare, cover both directions: one GBK byte never
    // yields more than one wchar_t, and GBK output is never longer than the wchar_t bytes it came
    // from.
    out.resize(count * 4 + 4);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = count;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    // Any input left unconverted fails the whole call, so out never holds a partial result.
    if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
    out.resize(out.size() - outLeft);
    return true;
}

}  // namespace

bool AnsiToWide(const char* bytes, size_t count, std::wstring& out) {
    out.clear();
    if (count == 0) return true;
    std::vector<char> converted;
    if (!Convert("WCHAR_T", "GBK", bytes, count, converted)) return false;
    // The byte count becomes a character count: 8 converted bytes with a 4-byte wchar_t give 2
    // characters.
    out.assign(reinterpret_cast<const wchar_t*>(converted.data()), converted.size() / sizeof(wchar_t));
    return true;
}

bool WideToAnsi(const std::wstring& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    std::vector<char> converted;
    if (!Convert("GBK", "WCHAR_T", reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t), converted))
        return false;
    out.assign(converted.data(), converted.size());
    return true;
}
