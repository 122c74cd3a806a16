// A 32-bit picture in a DIB section (blue, green, red, alpha bytes), decoded from PNG resources, and
// the blits the skin draws with.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <memory>

#include "base/unique_handle.h"

// The skin's key colour: what is painted in it shows through (transparent blits, the login window).
constexpr COLORREF kKeyColour = RGB(0xFF, 0x80, 0xFF);

class CImage {
public:
    CImage();
    ~CImage();
    // Copies share the bitmap: switching a button's current picture duplicates no pixels.
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);

    bool IsNull() const { return !bitmap_; }
    HBITMAP Bitmap() const { return bitmap_ ? bitmap_->get() : nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    bool HasAlpha() const { return hasAlpha_; }
    // The first scan line and the signed distance between scan lines.
    uint8_t* Bits() const { return bits_; }
    int Pitch() const { return pitch_; }

    // Decodes a PNG (or any picture GDI+ reads) into a new 32-bit DIB section, alpha unpremultiplied.
    bool Load(IStream* stream);
    // Takes ownership of a bitmap, a DIB section or not.
    void Attach(HBITMAP bitmap);
    void Destroy();

    // The four blits, from (sx, sy, sw, sh) of the picture to (dx, dy, dw, dh) of `target`.
    bool AlphaBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, BYTE constantAlpha) const;
    bool TransparentBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    bool StretchBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    // The whole picture to (0, 0) of the target.
    bool PlainBlit(HDC target) const;

private:
    void Describe(HBITMAP bitmap);

    std::shared_ptr<UniqueBitmap> bitmap_;
    int width_ = 0, height_ = 0, bitsPerPixel_ = 0, pitch_ = 0;
    uint8_t* bits_ = nullptr;
    bool hasAlpha_ = false;
};

// Fills `area` with one colour.
void FillSolid(HDC dc, const RECT& area, COLORREF colour);

// A 32-bit top-down DIB section (blue, green, red, alpha bytes); its pixels through `bits`.
HBITMAP CreateTopDownDib(int width, int height, void** bits);

// The blit kinds the nine-grid and the controls choose between.
enum class BlitKind { Alpha, Transparent, Stretch, Plain };

// Loads PNG resource `id` (type "PNG") of `module` and premultiplies it with `threshold`; a resource
// that exists only as a bitmap is attached and answered with false, as is a missing one.
bool LoadPngResource(CImage& image, HMODULE module, int id, float threshold);
// False, changing nothing, unless the picture has 32 bits per pixel.
bool PremultiplyAlpha(CImage& image, const RECT& clear, float threshold);
// Stretches the picture over `rect` keeping the borders unscaled; false when neither split fits (the
// caller draws the whole picture then).
bool DrawNineGrid(const CImage& image, BlitKind kind, HDC target, const RECT& rect, int left, int top, int right,
                  int bottom);
