/*
 * Paints a single picture and the progress bar. In blend mode a picture is tried as a nine-grid
 * first. If that fails, it is drawn with one alpha or transparent blit, either stretched to the
 * rectangle or at natural size and vertically centred. Out of blend mode it is a nine-grid stretch
 * or a plain copy. The progress bar draws its background over the full width, then its bar over
 * the width scaled by progress, both as pieces laid out by ProgressPieces.
 */
#include "ui/kv_image.h"

#include <stdexcept>
#include <string>

#include "base/strings.h"
#include "ui/core/skin_math.h"

CKVImage::CKVImage() { typeName = L"CKVImage"; }

int CKVImage::GetImageWidth() const { return picture.IsNull() ? 0 : picture.Width(); }

int CKVImage::GetImageHeight() const { return picture.IsNull() ? 0 : picture.Height(); }

void CKVImage::Paint(HDC dc) {
    if (!visible || picture.IsNull()) return;
    const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const int W = picture.Width(), H = picture.Height();
    if (blendMode) {
        const BlitKind kind = pngPicture ? BlitKind::Alpha : BlitKind::Transparent;
        if (DrawNineGrid(picture, kind, dc, rect, insets.left, insets.top, insets.right, insets.bottom)) return;
        const int dx = L, dw = stretch ? R - L : W;
        const int dh = stretch ? B - T : H;
        // Unstretched, a picture 20 high in a rectangle from 10 to 50 (40 high) lands at 10 + (40
        // - 20) / 2 = 20. One taller than the rectangle stays at its top.
        const int dy = stretch ? T : (H < B - T ? T + (B - T - H) / 2 : T);
        if (pngPicture) picture.AlphaBlit(dc, dx, dy, dw, dh, 0, 0, W, H, 255);
        else picture.TransparentBlit(dc, dx, dy, dw, dh, 0, 0, W, H);
        return;
    }
    if (stretch && DrawNineGrid(picture, BlitKind::Stretch, dc, rect, insets.left, insets.top, insets.right,
                                insets.bottom))
        return;
    picture.PlainBlit(dc);
}

CKVProgressBar::CKVProgressBar() { typeName = L"KVProgressBar"; }

namespace {

// std::runtime_error carries narrow text, so the wide message is converted before throwing.
[[noreturn]] void ThrowAnsi(const wchar_t* text) {
    std::string narrow;
    ToNarrow(text, narrow);
    throw std::runtime_error(narrow);
}

void DrawPart(const CImage& image, HDC dc, const RECT& rect, int width, const Insets& insets, bool isBar) {
    if (image.IsNull()) return;
    for (const GridPiece& p : ProgressPieces(image.Width(), image.Height(),
                                             SkinRect{rect.left, rect.top, rect.right, rect.bottom}, width,
                                             insets.left, insets.top, insets.right, insets.bottom, isBar))
        image.AlphaBlit(dc, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh, 255);
}

}  // namespace

bool CKVProgressBar::LoadImages(HMODULE module) {
    if (!LoadPngResource(barPicture, module, 231, alphaThreshold)) ThrowAnsi(L"进度条需要使用 png 图片！");
    if (!LoadPngResource(backgroundPicture, module, 232, alphaThreshold)) ThrowAnsi(L"进度条背景需要使用 png 图片！");
    return true;
}

void CKVProgressBar::Paint(HDC dc) {
    if (!visible) return;
    const int width = rect.right - rect.left;
    DrawPart(backgroundPicture, dc, rect, width, backgroundInsets, false);
    // progress is a fraction of the full width: 0.25 of a 200-pixel bar gives 50, and the cast
    // truncates.
    DrawPart(barPicture, dc, rect, static_cast<int>(width * progress), barInsets, true);
}
