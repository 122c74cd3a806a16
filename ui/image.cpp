#include "ui/image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <vector>

#include "ui/core/skin_math.h"

namespace {

// GDI+ runs from the first decoded picture until the last image object is gone.
struct GdiplusState {
    int liveImages = 0;
    ULONG_PTR token = 0;
};

GdiplusState& GdiplusRuntime() {
    static GdiplusState state;
    return state;
}

void EnsureGdiplus() {
    if (GdiplusRuntime().token) return;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&GdiplusRuntime().token, &input, nullptr);
}

// A small shared cache of memory device contexts for the blits.
class MemoryDc {
public:
    explicit MemoryDc(HBITMAP bitmap) : dc_(Take()), previous_(SelectObject(dc_, bitmap)) {}
    ~MemoryDc() {
        SelectObject(dc_, previous_);
        Give(dc_);
    }
    HDC get() const { return dc_; }

private:
    static std::vector<HDC>& Pool() {
        static std::vector<HDC> pool;
        return pool;
    }
    static HDC Take() {
        if (Pool().empty()) return CreateCompatibleDC(nullptr);
        HDC dc = Pool().back();
        Pool().pop_back();
        return dc;
    }
    static void Give(HDC dc) {
        if (Pool().size() < 4) Pool().push_back(dc);
        else DeleteDC(dc);
    }
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace

CImage::CImage() { ++GdiplusRuntime().liveImages; }

CImage::~CImage() {
    Destroy();
    if (--GdiplusRuntime().liveImages == 0 && GdiplusRuntime().token) {
        Gdiplus::GdiplusShutdown(GdiplusRuntime().token);
        GdiplusRuntime().token = 0;
    }
}

CImage::CImage(const CImage& other) : CImage() { *this = other; }

CImage& CImage::operator=(const CImage& other) {
    bitmap_ = other.bitmap_;
    width_ = other.width_;
    height_ = other.height_;
    bitsPerPixel_ = other.bitsPerPixel_;
    pitch_ = other.pitch_;
    bits_ = other.bits_;
    hasAlpha_ = other.hasAlpha_;
    return *this;
}

void CImage::Destroy() {
    bitmap_.reset();
    width_ = height_ = bitsPerPixel_ = pitch_ = 0;
    bits_ = nullptr;
    hasAlpha_ = false;
}

void CImage::Describe(HBITMAP bitmap) {
    DIBSECTION section = {};
    if (GetObjectW(bitmap, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
        const int stride = section.dsBm.bmWidthBytes;
        auto* base = static_cast<uint8_t*>(section.dsBm.bmBits);
        const bool bottomUp = section.dsBmih.biHeight > 0;
        bits_ = bottomUp ? base + static_cast<intptr_t>(stride) * (section.dsBm.bmHeight - 1) : base;
        pitch_ = bottomUp ? -stride : stride;
    } else {
        BITMAP plain = {};
        GetObjectW(bitmap, sizeof plain, &plain);
        section.dsBm = plain;
    }
    width_ = section.dsBm.bmWidth;
    height_ = section.dsBm.bmHeight;
    bitsPerPixel_ = section.dsBm.bmBitsPixel;
}

void CImage::Attach(HBITMAP bitmap) {
    Destroy();
    if (!bitmap) return;
    bitmap_ = std::make_shared<Owned>(bitmap);
    Describe(bitmap);
}

bool CImage::Load(IStream* stream) {
    Destroy();
    EnsureGdiplus();
    Gdiplus::GpBitmap* decoded = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &decoded) != Gdiplus::Ok) return false;
    UINT width = 0, height = 0;
    Gdiplus::PixelFormat format = 0;
    Gdiplus::DllExports::GdipGetImageWidth(decoded, &width);
    Gdiplus::DllExports::GdipGetImageHeight(decoded, &height);
    Gdiplus::DllExports::GdipGetImagePixelFormat(decoded, &format);
    void* bits = nullptr;
    HBITMAP section = CreateTopDownDib(static_cast<int>(width), static_cast<int>(height), &bits);
    Gdiplus::BitmapData data = {};
    Gdiplus::GpRect area(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    const bool locked = section && Gdiplus::DllExports::GdipBitmapLockBits(decoded, &area, Gdiplus::ImageLockModeRead,
                                                                           PixelFormat32bppARGB, &data) == Gdiplus::Ok;
    if (locked) {
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(bits) + y * width * 4, static_cast<uint8_t*>(data.Scan0) + y * data.Stride,
                        width * 4);
        Gdiplus::DllExports::GdipBitmapUnlockBits(decoded, &data);
    }
    Gdiplus::DllExports::GdipDisposeImage(decoded);
    if (!locked) {
        if (section) DeleteObject(section);
        return false;
    }
    Attach(section);
    hasAlpha_ = Gdiplus::IsAlphaPixelFormat(format) != FALSE;
    return true;
}

bool CImage::AlphaBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                       BYTE constantAlpha) const {
    if (IsNull()) return false;
    MemoryDc source(Bitmap());
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, constantAlpha, static_cast<BYTE>(hasAlpha_ ? AC_SRC_ALPHA : 0)};
    return AlphaBlend(target, dx, dy, dw, dh, source.get(), sx, sy, sw, sh, blend) != FALSE;
}

bool CImage::TransparentBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    if (IsNull()) return false;
    MemoryDc source(Bitmap());
    return TransparentBlt(target, dx, dy, dw, dh, source.get(), sx, sy, sw, sh, kKeyColour) != FALSE;
}

bool CImage::StretchBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    if (IsNull()) return false;
    MemoryDc source(Bitmap());
    return StretchBlt(target, dx, dy, dw, dh, source.get(), sx, sy, sw, sh, SRCCOPY) != FALSE;
}

bool CImage::PlainBlit(HDC target) const {
    if (IsNull()) return false;
    MemoryDc source(Bitmap());
    return BitBlt(target, 0, 0, width_, height_, source.get(), 0, 0, SRCCOPY) != FALSE;
}

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

bool PremultiplyAlpha(CImage& image, const RECT& clear, float threshold) {
    if (image.BitsPerPixel() != 32 || !image.Bits()) return false;
    PremultiplyPixels(image.Bits(), image.Width(), image.Height(), image.Pitch(),
                      SkinRect{clear.left, clear.top, clear.right, clear.bottom}, threshold);
    return true;
}

HBITMAP CreateTopDownDib(int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

bool LoadPngResource(CImage& image, HMODULE module, int id, float threshold) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!resource) {
        if (FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2) /* RT_BITMAP */))
            image.Attach(static_cast<HBITMAP>(
                LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        return false;
    }
    const DWORD size = SizeofResource(module, resource);
    const void* bytes = LockResource(LoadResource(module, resource));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!bytes || !block) {
        if (block) GlobalFree(block);
        return false;
    }
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return false;
    }
    const bool loaded = image.Load(stream);
    stream->Release();
    if (!loaded) return false;
    PremultiplyAlpha(image, RECT{0, 0, 0, 0}, threshold);
    return true;
}

bool DrawNineGrid(const CImage& image, BlitKind kind, HDC target, const RECT& rect, int left, int top, int right,
                  int bottom) {
    const std::vector<GridPiece> pieces = NineGridPieces(
        image.Width(), image.Height(), SkinRect{rect.left, rect.top, rect.right, rect.bottom}, left, top, right, bottom);
    for (const GridPiece& p : pieces) {
        switch (kind) {
        case BlitKind::Alpha: image.AlphaBlit(target, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh, 255); break;
        case BlitKind::Transparent: image.TransparentBlit(target, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh); break;
        case BlitKind::Stretch: image.StretchBlit(target, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh); break;
        case BlitKind::Plain: image.PlainBlit(target); break;
        }
    }
    return !pieces.empty();
}
