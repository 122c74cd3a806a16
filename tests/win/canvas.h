// A 32-bit top-down DIB for tests to draw into and read back pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/unique_handle.h"
#include "ui/image.h"

// Channels as read from memory: blue, green, red, then alpha, widened to int.
struct Bgra {
    int b, g, r, a;
};

class Canvas {
public:
    // Members initialize in declaration order: bits_ is already null when CreateTopDownDib fills
    // it, and the selection is made after the bitmap and memory DC exist.
    Canvas(int width, int height)
        : stride_(width * 4),
          bitmap_(CreateTopDownDib(width, height, reinterpret_cast<void**>(&bits_))),
          memory_(CreateCompatibleDC(nullptr)),
          selection_(SelectInto(memory_.get(), bitmap_.get())),
          dc(memory_.get()) {}

    // GdiFlush first, so drawing still queued reaches the bits; x and y must lie inside the
    // canvas.
    Bgra At(int x, int y) const {
        GdiFlush();
        const uint8_t* p = bits_ + y * stride_ + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    int stride_;
    uint8_t* bits_ = nullptr;
    UniqueBitmap bitmap_;
    UniqueMemoryDc memory_;
    UniqueSelection selection_;

public:
    const HDC dc;
};
