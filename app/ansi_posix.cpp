// Code page 936 conversion for the native build (operator tools, tests, fuzzing).
#include "app/core/short_string.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

bool AnsiToWide(const char* bytes, size_t count, std::wstring& out) {
    out.clear();
    if (count == 0) return true;
    iconv_t converter = iconv_open("WCHAR_T", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    // Each GBK character is one or two bytes and becomes one wide character, so count wide slots
    // hold the whole output, with one to spare.
    std::vector<wchar_t> buffer(count + 1);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = count;
    char* outPtr = reinterpret_cast<char*>(buffer.data());
    size_t outLeft = buffer.size() * sizeof(wchar_t);
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    // A byte sequence that is invalid or cut off at the end makes iconv return -1, and the call
    // fails with out left empty.
    if (result == static_cast<size_t>(-1)) return false;
    // outPtr has moved past the last byte written, so its distance from the start in wide
    // characters is the length; four bytes holding two GBK characters give 2.
    out.assign(buffer.data(), reinterpret_cast<wchar_t*>(outPtr) - buffer.data());
    return true;
}
