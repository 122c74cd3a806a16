// Owners of COM's values (BSTR, VARIANT) and the scoped start-ups of COM, OLE and GDI+.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "base/unique_handle.h"

using UniqueBstr = UniqueHandle<BSTR, SysFreeString>;

// A VARIANT that clears what it holds; moves but never copies.
class UniqueVariant {
public:
    UniqueVariant() { VariantInit(&value_); }
    // A copy of `text` as a BSTR.
    explicit UniqueVariant(const wchar_t* text);
    // The bytes of `body` up to its first zero byte, as an array of bytes.
    static UniqueVariant Bytes(const char* body);
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;
    UniqueVariant(UniqueVariant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
    UniqueVariant& operator=(UniqueVariant&& other) noexcept;
    ~UniqueVariant() { VariantClear(&value_); }

    // Lent to a callee that reads it: the owner keeps what it holds.
    VARIANT* get() { return &value_; }
    const VARIANT& value() const { return value_; }
    // For out-parameters: clears what was held first.
    VARIANT* put() {
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

// A start-up balanced by its shutdown only when it succeeded: S_FALSE (already started on this thread)
// still counts, while a thread already in another apartment model keeps its own.
template <auto Start, auto Stop>
class ScopedStart {
public:
    ScopedStart() : result_(Start(nullptr)) {}
    ~ScopedStart() {
        if (SUCCEEDED(result_)) Stop();
    }
    ScopedStart(const ScopedStart&) = delete;
    ScopedStart& operator=(const ScopedStart&) = delete;
    explicit operator bool() const { return SUCCEEDED(result_); }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

using ScopedCom = ScopedStart<CoInitialize, CoUninitialize>;
using ScopedOle = ScopedStart<OleInitialize, OleUninitialize>;

// GDI+ for as long as the object lives, shut down only when it started.
class ScopedGdiPlus {
public:
    ScopedGdiPlus();
    ~ScopedGdiPlus();
    ScopedGdiPlus(const ScopedGdiPlus&) = delete;
    ScopedGdiPlus& operator=(const ScopedGdiPlus&) = delete;
    explicit operator bool() const { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};
