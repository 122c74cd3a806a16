/*
 * Builds VARIANTs that hold a BSTR or a byte array, and pairs GDI+ start-up with its shutdown.
 */
#include "base/unique_com.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

UniqueVariant::UniqueVariant(const wchar_t* text) : UniqueVariant() {
    value_.vt = VT_BSTR;
    value_.bstrVal = SysAllocString(text);
}

UniqueVariant UniqueVariant::Bytes(const char* body) {
    UniqueVariant bytes;
    const ULONG length = static_cast<ULONG>(std::strlen(body));
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, length);
    // When no array can be made, the result stays VT_EMPTY.
    if (!array) return bytes;
    void* data = nullptr;
    // If the data cannot be locked, the array of `length` elements is still attached, but the
    // bytes of `body` are not copied into it.
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        std::memcpy(data, body, length);
        SafeArrayUnaccessData(array);
    }
    bytes.value_.vt = VT_ARRAY | VT_UI1;
    bytes.value_.parray = array;
    return bytes;
}

UniqueVariant& UniqueVariant::operator=(UniqueVariant&& other) noexcept {
    if (this != &other) {
        // Clears the held value before taking over the other's, then resets the other to VT_EMPTY
        // so its destructor frees nothing.
        VariantClear(&value_);
        value_ = other.value_;
        VariantInit(&other.value_);
    }
    return *this;
}

ScopedGdiPlus::ScopedGdiPlus() {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

ScopedGdiPlus::~ScopedGdiPlus() {
    if (token_) Gdiplus::GdiplusShutdown(token_);
}
