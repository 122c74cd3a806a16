// A 32-bit top-down DIB for tests to draw into and read back pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/image.h"

struct Bgra {
    int b, g, r, a;
};

struct Canvas {
    Canvas(int width, int height) : stride(width * 4) {
        bitmap = CreateTopDownDib(width, height, reinterpret_cast<void**>(&bits));
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Bgra At(int x, int y) const {
        GdiFlush();
        const uint8_t* p = bits + y * stride + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    int stride;
    uint8_t* bits = nullptr;
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ previous;
};
