/*
 * Wraps a 32-bit DIB section in CImage, whose copies share one bitmap through a shared pointer,
 * decodes pictures into it with the flat GDI+ API and draws it with the four GDI blits. Each blit
 * borrows a memory DC from a small pool, selects the bitmap into it for the call and hands the DC
 * back. GDI+ is started by the first Load and shut down when the last CImage is destroyed, counted
 * through every constructor and the destructor. LoadPngResource ties these together: resource
 * bytes become a stream, the stream becomes a DIB, and the pixels are premultiplied for
 * AlphaBlend.
 */
#include "ui/image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <optional>
#include <vector>

#include "base/com_ptr.h"
#include "base/unique_com.h"
#include "ui/core/skin_math.h"

namespace {

// GDI+ runs from the first decoded picture until the last image object is gone.
struct GdiplusState {
    // Counts every CImage alive, null ones and copies included, since only the constructors and
    // the destructor change it.
    int liveImages = 0;
    std::optional<ScopedGdiPlus> runtime;
};

// Never destroyed, like the DC cache: the program's exit shuts nothing down behind the CRT's back.
GdiplusState& GdiplusRuntime() {
    static GdiplusState* state = new GdiplusState;
    return *state;
}

void EnsureGdiplus() {
    std::optional<ScopedGdiPlus>& runtime = GdiplusRuntime().runtime;
    // Starts GDI+ when no runtime is held, or again when the held one tests false; otherwise the
    // running one is reused.
    if (!runtime || !*runtime) runtime.emplace();
}

// A small shared cache of memory device contexts for the blits.
class MemoryDc {
public:
    // dc_ is declared before selected_, so the DC exists before the bitmap is selected into it;
    // swapping the two members would select into an empty handle.
    explicit MemoryDc(HBITMAP bitmap) : dc_(Take()), selected_(SelectInto(dc_.get(), bitmap)) {}
    ~MemoryDc() {
        // The picture leaves the DC before the DC goes back to the cache.
        selected_.reset();
        Give(std::move(dc_));
    }
    HDC get() const { return dc_.get(); }

private:
    static std::vector<UniqueMemoryDc>& Pool() {
        static auto* pool = new std::vector<UniqueMemoryDc>;
        return *pool;
    }
    static UniqueMemoryDc Take() {
        // An empty pool creates a DC compatible with the screen; otherwise the most recently
        // returned DC is reused.
        if (Pool().empty()) return UniqueMemoryDc(CreateCompatibleDC(nullptr));
        UniqueMemoryDc dc = std::move(Pool().back());
        Pool().pop_back();
        return dc;
    }
    // A DC the full cache does not take is deleted with its owner.
    static void Give(UniqueMemoryDc dc) {
        // A null DC from a failed CreateCompatibleDC is never pooled, and at most four are kept,
        // so repeated blits reuse handles instead of creating one per call.
        if (dc && Pool().size() < 4) Pool().push_back(std::move(dc));
    }
    UniqueMemoryDc dc_;
    UniqueSelection selected_;
};

}  // namespace

// Copy construction delegates here too, so each object is counted once and uncounted once in its
// destructor.
CImage::CImage() { ++GdiplusRuntime().liveImages; }

CImage::~CImage() {
    Destroy();
    // Destroy first drops this object's share of the bitmap; only the last CImage alive stops
    // GDI+, and a later Load starts it again.
    if (--GdiplusRuntime().liveImages == 0) GdiplusRuntime().runtime.reset();
}

CImage::CImage(const CImage& other) : CImage() { *this = other; }

CImage& CImage::operator=(const CImage& other) {
    // Copies the shared pointer and the cached description, so both objects point at the same
    // pixels: premultiplying through one changes what the other draws.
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
    // A DIB section fills the whole DIBSECTION and has a pixel pointer; any other bitmap fills
    // only a BITMAP and leaves bits_ null and pitch_ 0, which makes PremultiplyAlpha refuse it.
    if (GetObjectW(bitmap, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
        const int stride = section.dsBm.bmWidthBytes;
        auto* base = static_cast<uint8_t*>(section.dsBm.bmBits);
        const bool bottomUp = section.dsBmih.biHeight > 0;
        // A positive biHeight stores rows bottom-up, so the top scan line is last in memory: with
        // a stride of 40 and 10 rows, bits_ is base + 360 and pitch_ is -40.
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
    bitmap_ = std::make_shared<UniqueBitmap>(bitmap);
    Describe(bitmap);
}

bool CImage::Load(IStream* stream) {
    Destroy();
    EnsureGdiplus();
    Gdiplus::GpBitmap* decoded = nullptr;
    // Any decode error leaves this image null, since Destroy ran first.
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &decoded) != Gdiplus::Ok) return false;
    UINT width = 0, height = 0;
    Gdiplus::PixelFormat format = 0;
    Gdiplus::DllExports::GdipGetImageWidth(decoded, &width);
    Gdiplus::DllExports::GdipGetImageHeight(decoded, &height);
    Gdiplus::DllExports::GdipGetImagePixelFormat(decoded, &format);
    void* bits = nullptr;
    // The target is created before locking, so a failed DIB skips the lock; the decoded image is
    // still disposed below on every path.
    UniqueBitmap section(CreateTopDownDib(static_cast<int>(width), static_cast<int>(height), &bits));
    Gdiplus::BitmapData data = {};
    Gdiplus::GpRect area(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    const bool locked = section && Gdiplus::DllExports::GdipBitmapLockBits(decoded, &area, Gdiplus::ImageLockModeRead,
                                                                           PixelFormat32bppARGB, &data) == Gdiplus::Ok;
    if (locked) {
        // Rows are copied one by one because GDI+'s Stride may differ from width * 4, while a
        // 32-bit DIB row is exactly width * 4 bytes; PixelFormat32bppARGB lies in memory as blue,
        // green, red, alpha, the DIB's order.
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(bits) + y * width * 4, static_cast<uint8_t*>(data.Scan0) + y * data.Stride,
                        width * 4);
        Gdiplus::DllExports::GdipBitmapUnlockBits(decoded, &data);
    }
    Gdiplus::DllExports::GdipDisposeImage(decoded);
    if (!locked) return false;
    // Attach destroys and redescribes, so hasAlpha_ has to be set after it or it would be cleared
    // again.
    Attach(section.release());
    // The bytes stay unpremultiplied here; whether the source format had alpha decides later
    // whether AlphaBlit uses per-pixel alpha.
    hasAlpha_ = Gdiplus::IsAlphaPixelFormat(format) != FALSE;
    return true;
}

bool CImage::AlphaBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                       BYTE constantAlpha) const {
    if (IsNull()) return false;
    MemoryDc source(Bitmap());
    // Per-pixel alpha is used only for pictures that had an alpha channel, and AlphaBlend then
    // expects premultiplied colours; otherwise only constantAlpha scales the source.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, constantAlpha, static_cast<BYTE>(hasAlpha_ ? AC_SRC_ALPHA : 0)};
    return AlphaBlend(target, dx, dy, dw, dh, source.get(), sx, sy, sw, sh, blend) != FALSE;
}

bool CImage::TransparentBlit(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    if (IsNull()) return false;
    MemoryDc source(Bitmap());
    // Pixels exactly equal to kKeyColour are skipped; all others are stretched and copied.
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
    // The whole picture lands at the target's origin at its own size.
    return BitBlt(target, 0, 0, width_, height_, source.get(), 0, 0, SRCCOPY) != FALSE;
}

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    const UniqueBrush brush(CreateSolidBrush(colour));
    FillRect(dc, &area, brush.get());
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
        // A bitmap-only resource is loaded as a DIB section so its pixels can be reached, yet the
        // answer is still false, which callers use to choose key-colour blits over alpha ones.
        if (FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2) /* RT_BITMAP */))
            image.Attach(static_cast<HBITMAP>(
                LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        return false;
    }
    const DWORD size = SizeofResource(module, resource);
    const void* bytes = LockResource(LoadResource(module, resource));
    // CreateStreamOnHGlobal needs movable global memory, so the resource bytes are copied into a
    // new block.
    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    if (!bytes || !block) return false;
    std::memcpy(GlobalLock(block.get()), bytes, size);
    GlobalUnlock(block.get());
    ComPtr<IStream> stream;
    // On failure the block is still owned here and freed by its wrapper.
    if (FAILED(CreateStreamOnHGlobal(block.get(), TRUE, stream.put()))) return false;
    block.release();  // the stream frees it now
    if (!image.Load(stream.get())) return false;
    // An empty clear rectangle contains no pixel, so only the threshold makes pixels transparent.
    PremultiplyAlpha(image, RECT{0, 0, 0, 0}, threshold);
    return true;
}

bool DrawNineGrid(const CImage& image, BlitKind kind, HDC target, const RECT& rect, int left, int top, int right,
                  int bottom) {
    const std::vector<GridPiece> pieces = NineGridPieces(
        image.Width(), image.Height(), SkinRect{rect.left, rect.top, rect.right, rect.bottom}, left, top, right, bottom);
    // With Plain each piece redraws the whole picture at the origin, so the piece geometry matters
    // only to the other three kinds.
    for (const GridPiece& p : pieces) {
        switch (kind) {
        case BlitKind::Alpha: image.AlphaBlit(target, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh, 255); break;
        case BlitKind::Transparent: image.TransparentBlit(target, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh); break;
        case BlitKind::Stretch: image.StretchBlit(target, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh); break;
        case BlitKind::Plain: image.PlainBlit(target); break;
        }
    }
    // False means no split fitted and nothing was drawn.
    return !pieces.empty();
}
