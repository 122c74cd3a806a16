// The skin's pixel arithmetic, free of any window system: premultiplied alpha, nine-grid geometry and
// where a window is centred.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SkinRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where a width x height window goes to be centred in `area`, a work area whose origin need not be 0, 0
// (a taskbar at the top or left, a monitor left of or above the primary one). Halves round toward zero.
SkinRect CenteredIn(const SkinRect& area, int width, int height);

// Premultiplies 32-bit blue, green, red, alpha pixels in place. A pixel inside `clear`, or whose alpha
// is below `threshold`, becomes fully transparent first; colours are multiplied by alpha / 255.0 and
// truncated. `pitch` is the signed distance in bytes between scan lines.
void PremultiplyPixels(uint8_t* firstLine, int width, int height, int pitch, const SkinRect& clear, float threshold);

// One piece of a nine-grid: where it goes and where it comes from (x, y, width, height each).
struct GridPiece {
    int dx, dy, dw, dh;
    int sx, sy, sw, sh;
};

// The pieces that stretch a width x height picture over `target` keeping the borders (left, top, right,
// bottom insets) unscaled: nine, or three columns or rows when only one split fits, or none when
// neither does (the caller then draws the whole picture its own way).
// The pieces of one part of the progress bar: a width x height picture drawn `partWidth` wide from the
// target's left edge. Three columns (the caps inside the part's width, never narrower than the two
// caps together) when the horizontal insets apply, three
// rows when only the vertical ones do, else the whole picture. The bar's columns apply whenever
// left + right > 0; the background's need 0 < left + right < width and left + right < partWidth.
std::vector<GridPiece> ProgressPieces(int width, int height, const SkinRect& target, int partWidth, int left, int top,
                                      int right, int bottom, bool isBar);

std::vector<GridPiece> NineGridPieces(int width, int height, const SkinRect& target, int left, int top, int right,
                                      int bottom);

// The text a label draws when `text` does not fit: "..." and then more and more of the text's start
// before it ("abc..." and so on), keeping the last `tail` characters after it; the first candidate whose
// measured right edge plus 16 exceeds `right` wins, else the longest one built.
std::wstring EllipsisText(const std::wstring& text, int tail, int right,
                          const std::function<int(const std::wstring&)>& measureRight);
