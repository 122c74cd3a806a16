/*
 * Geometry and pixel arithmetic for drawing skin pictures: centring a rectangle, premultiplying
 * alpha in place, cutting a picture into pieces, and shortening text with an ellipsis. The pieces
 * keep the picture's edges unstretched while its middle stretches. Each piece lists a destination
 * in the target followed by a source in the W×H picture, each as x, y, width, height.
 */
#include "ui/core/skin_math.h"

#include <algorithm>

SkinRect CenteredIn(const SkinRect& area, int width, int height) {
    // Halves by integer division: a 30-wide box in 0..101 gets x = 35. A box wider than the area
    // starts left of it.
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    return SkinRect{x, y, x + width, y + height};
}

void PremultiplyPixels(uint8_t* firstLine, int width, int height, int pitch, const SkinRect& clear, float threshold) {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            uint8_t* pixel = firstLine + static_cast<intptr_t>(y) * pitch + x * 4;
            // Each pixel is four bytes with alpha in byte 3. Pixels inside clear or below
            // threshold become fully transparent, so their colour multiplies to 0. For example,
            // alpha 128 turns a channel of 200 into 100.
            if (clear.Contains(x, y) || threshold > pixel[3]) pixel[3] = 0;
            const double factor = pixel[3] / 255.0;
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<uint8_t>(pixel[channel] * factor);
        }
    }
}

std::vector<GridPiece> NineGridPieces(int W, int H, const SkinRect& target, int l, int t, int r, int b) {
    const int L = target.left, T = target.top, R = target.right, B = target.bottom;
    const int h = l + r, v = t + b;
    // The caps must fit inside both the picture and the target. With W = 40, l = r = 10 and a
    // 100-wide target, the 20-pixel middle column stretches to 80.
    const bool columns = 0 < h && h < W && h < R - L;
    const bool rows = 0 < v && v < H && v < B - T;
    if (columns && rows) {
        return {
            {L, T, l, t, 0, 0, l, t},
            {L + l, T, R - L - h, t, l, 0, W - h, t},
            {R - r, T, r, t, W - r, 0, r, t},
            {L, T + t, l, B - T - v, 0, t, l, H - v},
            {L + l, T + t, R - L - h, B - T - v, l, t, W - h, H - v},
            {R - r, T + t, r, B - T - v, W - r, t, r, H - v},
            {L, B - b, l, b, 0, H - b, l, b},
            {L + l, B - b, R - L - h, b, l, H - b, W - h, b},
            {R - r, B - b, r, b, W - r, H - b, r, b},
        };
    }
    if (columns) {
        return {
            {L, T, l, B - T, 0, 0, l, H},
            {L + l, T, R - L - h, B - T, l, 0, W - h, H},
            {R - r, T, r, B - T, W - r, 0, r, H},
        };
    }
    if (rows) {
        return {
            {L, T, R - L, t, 0, 0, W, t},
            {L, T + t, R - L, B - T - v, 0, t, W, H - v},
            {L, B - b, R - L, b, 0, H - b, W, b},
        };
    }
    return {};
}

std::vector<GridPiece> ProgressPieces(int W, int H, const SkinRect& target, int w, int l, int t, int r, int b,
                                      bool isBar) {
    const int L = target.left, T = target.top, B = target.bottom;
    const int h = l + r, v = t + b;
    // A bar keeps its caps whatever its filled width w. A background keeps them only when they fit
    // inside both the picture and w.
    const bool columns = isBar ? h > 0 : (0 < h && h < W && h < w);
    const bool rows = 0 < v && v < H && v < B - T;
    if (columns) {
        // The caps lie inside the part, so that it never leaves the control's rectangle: at full width
        // it fills the rectangle exactly, and however small, it keeps its two caps.
        const int middle = std::max(0, w - h);
        return {
            {L, T, l, B - T, 0, 0, l, H},
            {L + l, T, middle, B - T, l, 0, W - l - r, H},
            {L + l + middle, T, r, B - T, W - r, 0, r, H},
        };
    }
    if (rows) {
        return {
            {L, T, w, t, 0, 0, W, t},
            {L, T + t, w, B - T - t - b, 0, t, W, H - t - b},
            {L, B - b, w, b, 0, H - b, W, b},
        };
    }
    // With no caps, the whole picture stretches over the filled width w.
    return {{L, T, w, B - T, 0, 0, W, H}};
}

std::wstring EllipsisText(const std::wstring& text, int tail, int right,
                          const std::function<int(const std::wstring&)>& measureRight) {
    const size_t keep = tail > 0 ? std::min(static_cast<size_t>(tail), text.size()) : 0;
    const std::wstring end = L"..." + text.substr(text.size() - keep);
    std::wstring candidate = end;
    // Tries 0, 1, 2 and more leading characters before the ellipsis and the kept tail; tail 3 on
    // "abcdef" keeps "...def". The loop stops at the first candidate whose measured right edge
    // plus 16 passes right.
    for (size_t k = 0; k == 0 || k < text.size(); ++k) {
        candidate = text.substr(0, k) + end;
        if (measureRight(candidate) + 16 > right) break;
    }
    return candidate;
}
