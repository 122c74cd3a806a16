// Move-only owners for Win32 handles: one line per handle kind.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

// `InvalidBits` is the empty value as an integer, since INVALID_HANDLE_VALUE is no constant expression.
template <typename T, auto Close, intptr_t InvalidBits = 0>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T value) : value_(value) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : value_(std::exchange(other.value_, Invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.value_, Invalid()));
        return *this;
    }
    ~UniqueHandle() { reset(); }

    static T Invalid() { return reinterpret_cast<T>(InvalidBits); }
    T get() const { return value_; }
    T* put() {
        reset();
        return &value_;
    }
    explicit operator bool() const { return value_ != Invalid(); }
    // Gives the handle up without closing it.
    T release() { return std::exchange(value_, Invalid()); }
    void reset(T value = Invalid()) {
        if (value_ != Invalid()) Close(value_);
        value_ = value;
    }

private:
    T value_ = Invalid();
};

using UniqueRegKey = UniqueHandle<HKEY, RegCloseKey>;
using UniqueFindFile = UniqueHandle<HANDLE, FindClose, -1>;
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;
using UniqueFile = UniqueHandle<HANDLE, CloseHandle, -1>;
