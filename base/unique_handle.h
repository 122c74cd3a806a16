// Move-only owners for Win32 handles: one line per handle kind, so that nothing is released by hand.
// COM's values and the start-ups that need balancing are in base/unique_com.h.
#pragma once

#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>

#include <cstdint>
#include <type_traits>
#include <utility>

// A handle with what its closer needs beside it (the window of a window DC, the DC of a selection).
// It counts as empty while `handle` is, and stands in for the handle where one is asked for.
template <typename Handle, typename Context>
struct HandleWith {
    Handle handle{};
    Context context{};

    bool operator!=(const HandleWith& other) const { return handle != other.handle; }
    operator Handle() const { return handle; }
};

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

    static T Invalid() {
        if constexpr (std::is_class_v<T>) {
            static_assert(InvalidBits == 0, "a handle with a context is empty when zero");
            return T{};
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(InvalidBits);
        } else {
            return reinterpret_cast<T>(InvalidBits);
        }
    }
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

// Kernel objects, files, registry keys and searches.
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;
using UniqueEvent = UniqueKernelHandle;
using UniqueFile = UniqueHandle<HANDLE, CloseHandle, -1>;
using UniqueRegKey = UniqueHandle<HKEY, RegCloseKey>;
using UniqueFindFile = UniqueHandle<HANDLE, FindClose, -1>;
using UniqueGlobal = UniqueHandle<HGLOBAL, GlobalFree>;

// GDI objects (never delete one still selected into a DC: declare it before its selection) and menus.
template <typename T>
using UniqueGdiObject = UniqueHandle<T, DeleteObject>;
using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;
using UniqueMenu = UniqueHandle<HMENU, DestroyMenu>;

// Device contexts: a memory DC is deleted, a window's is released with its window.
using UniqueMemoryDc = UniqueHandle<HDC, DeleteDC>;
inline void ReleaseWindowDc(HandleWith<HDC, HWND> dc) { ReleaseDC(dc.context, dc.handle); }
using UniqueWindowDc = UniqueHandle<HandleWith<HDC, HWND>, ReleaseWindowDc>;
inline UniqueWindowDc GetWindowDc(HWND window) { return UniqueWindowDc({GetDC(window), window}); }

// An object selected into a DC until the owner goes; then the object it replaced comes back.
inline void RestoreSelection(HandleWith<HGDIOBJ, HDC> previous) { SelectObject(previous.context, previous.handle); }
using UniqueSelection = UniqueHandle<HandleWith<HGDIOBJ, HDC>, RestoreSelection>;
inline UniqueSelection SelectInto(HDC dc, HGDIOBJ object) { return UniqueSelection({SelectObject(dc, object), dc}); }

// A DC's saved state (objects, colours, modes), restored when the owner goes.
inline void RestoreSavedDc(HandleWith<int, HDC> saved) { RestoreDC(saved.context, saved.handle); }
using UniqueSavedDc = UniqueHandle<HandleWith<int, HDC>, RestoreSavedDc>;
inline UniqueSavedDc SaveDcState(HDC dc) { return UniqueSavedDc({SaveDC(dc), dc}); }

// A window's painting between BeginPaint and EndPaint.
class ScopedPaint {
public:
    explicit ScopedPaint(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~ScopedPaint() { EndPaint(window_, &paint_); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_;
    HDC dc_;
};

// The cryptography provider and its hashes (a hash goes before its provider: declare it after).
inline void ReleaseCryptProvider(HCRYPTPROV provider) { CryptReleaseContext(provider, 0); }
using UniqueCryptProvider = UniqueHandle<HCRYPTPROV, ReleaseCryptProvider>;
using UniqueCryptHash = UniqueHandle<HCRYPTHASH, CryptDestroyHash>;

// WinINet: sessions, connections and requests alike (a child before its parent), and cache walks.
using UniqueInternet = UniqueHandle<HINTERNET, InternetCloseHandle>;
using UniqueUrlCacheFind = UniqueHandle<HANDLE, FindCloseUrlCache>;
