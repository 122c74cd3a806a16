/*
 * Draws one line of label text and keeps the label's font, colours and width in step with its
 * setters. Most setters store the change, mark the font dirty so Font() makes it again at the next
 * use, and invalidate only when asked. Under auto width, Paint first fits the rectangle to the
 * text. DrawTextIn then centres the text vertically and shortens it with an ellipsis when it
 * overflows. Right-aligned text is also moved left by its ink overhang, which is measured by
 * drawing into memory once per text, font and height.
 */
#include "ui/kv_label.h"

#include <cstdint>

#include "ui/core/skin_math.h"

namespace {

// The right edge `text` reaches when drawn from `area`'s left.
int MeasureRight(HDC dc, const std::wstring& text, RECT area, UINT format) {
    // DT_CALCRECT only measures: area is reshaped to the text and nothing is drawn.
    DrawTextW(dc, text.c_str(), -1, &area, format | DT_CALCRECT);
    return area.right;
}

// How wide `text` is as drawn, ink included, in `dc`'s font: the text measures its advances, but a
// glyph's ink may reach past its advance, and some renderers round each glyph's advance differently
// from the measure, so a right-aligned line would lose its last pixels to the clipping at the edge.
// Drawn once into memory and read back; never narrower than the measure.
int DrawnWidth(HDC dc, const std::wstring& text, UINT format, int measured, int height) {
    // Leaves room past the measure for ink to spill into: a measure of 80 gives a canvas 80 + 10 +
    // 16 = 106 pixels wide.
    const int width = measured + measured / 8 + 16;
    void* bits = nullptr;
    // Released in reverse: the selections, the memory DC, then the picture.
    const UniqueBitmap canvas(CreateTopDownDib(width, height, &bits));
    if (!canvas) return measured;
    const UniqueMemoryDc memory(CreateCompatibleDC(dc));
    const UniqueSelection picture = SelectInto(memory.get(), canvas.get());
    const UniqueSelection font = SelectInto(memory.get(), GetCurrentObject(dc, OBJ_FONT));
    SetBkMode(memory.get(), TRANSPARENT);
    ::SetTextColor(memory.get(), RGB(255, 255, 255));
    RECT area{0, 0, width, height};
    // The text is drawn in white, so a pixel with any colour bits set is read as ink. DT_NOPREFIX
    // is carried over so that "&" is handled the way the label draws it.
    DrawTextW(memory.get(), text.c_str(), -1, &area, DT_LEFT | DT_SINGLELINE | DT_NOCLIP | (format & DT_NOPREFIX));
    // GDI may batch drawing calls; the flush makes the pixels readable through bits.
    GdiFlush();
    int drawn = measured;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // Scans columns from the right edge down to the measure and stops at the first column holding
    // ink. Ink in column 84 of a measure of 80 gives 85; with no ink past the measure the result
    // stays at the measure.
    for (int x = width - 1; x >= measured && drawn == measured; --x)
        for (int y = 0; y < height; ++y)
            if (pixels[y * width + x] & 0xFFFFFF) {
                drawn = x + 1;
                break;
            }
    return drawn;
}

}  // namespace

CKVLabel::CKVLabel() { typeName = L"CKVLabel"; }

CKVLabel::~CKVLabel() = default;

HFONT CKVLabel::Font() {
    // The cached font is reused until a setter marks it dirty.
    if (font && !fontDirty) return font.get();
    font.reset(CreateFontW(fontHeight, 0, 0, 0, weight, FALSE, underline, FALSE, 0, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, fontQuality, FF_SWISS, fontFace.c_str()));
    fontDirty = false;
    return font.get();
}

RECT CKVLabel::Measure(HDC dc, RECT area, UINT textFormat) {
    const UniqueSelection selected = SelectInto(dc, Font());
    DrawTextW(dc, text.c_str(), -1, &area, textFormat | DT_CALCRECT);
    return area;
}

void CKVLabel::WidenForMeasuring() {
    // Under auto width the right edge is pushed out so the next Paint measures from a wide
    // rectangle and sets the width again.
    if (autoWidth) rect.right = rect.left + 800;
}

void CKVLabel::Redraw(bool redraw) {
    if (redraw) Invalidate();
}

int CKVLabel::InkOverhang(HDC dc, const std::wstring& shown, int height) {
    const HFONT current = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    // The cache key is the text, the font handle currently selected in dc and the line height; a
    // change in any of them redraws into memory.
    if (shown == overhangText_ && current == overhangFont_ && height == overhangHeight_) return overhang_;
    RECT advances{0, 0, 0, 0};
    DrawTextW(dc, shown.c_str(), -1, &advances, format | DT_CALCRECT);
    const int measured = advances.right - advances.left;
    overhangText_ = shown;
    overhangFont_ = current;
    overhangHeight_ = height;
    // DrawnWidth never returns less than the measure, so the overhang is 0 or more.
    overhang_ = DrawnWidth(dc, shown, format, measured, height) - measured;
    return overhang_;
}

void CKVLabel::DrawTextIn(HDC dc, RECT area, bool background, int tail) {
    // The font leaves the DC first, then its colours and modes come back.
    const UniqueSavedDc saved = SaveDcState(dc);
    const UniqueSelection selected = SelectInto(dc, Font());
    SetBkMode(dc, background ? OPAQUE : TRANSPARENT);
    if (background) ::SetBkColor(dc, backgroundColour);
    ::SetTextColor(dc, enabled ? textColour : disabledColour);
    RECT measured = area;
    DrawTextW(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
    const int textHeight = measured.bottom - measured.top;
    std::wstring shown = text;
    // Text is cut only when its measured right edge passes the area's. MeasureRight keeps the
    // area's left, so each candidate EllipsisText tries is compared against area.right.
    if (area.right < measured.right)
        shown = EllipsisText(text, tail, area.right,
                             [&](const std::wstring& candidate) { return MeasureRight(dc, candidate, area, format); });
    const RECT bounds = area;
    // Equal margins centre the text: a 30-high area starting at 0 with 16-high text gives a margin
    // of 7, so the text is drawn from 7 to 23.
    const int margin = ((area.bottom - area.top) - textHeight) / 2;
    area.top += margin;
    area.bottom -= margin;
    UINT drawFormat = format;
    if (format & DT_RIGHT) {
        // Placed by what it draws rather than by its advances; the clipping stays at the label's edges.
        area.right -= InkOverhang(dc, shown, textHeight);
        // DT_NOCLIP lets the shifted text draw outside its rectangle, so the clip rectangle holds
        // it within the label's own bounds.
        IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        drawFormat |= DT_NOCLIP;
    }
    DrawTextW(dc, shown.c_str(), -1, &area, drawFormat);
}

void CKVLabel::Paint(HDC dc) {
    if (!visible) return;
    if (autoWidth) {
        const RECT measured = Measure(dc, rect, format);
        const int width = measured.right - measured.left;
        // The width is the text's width, capped by maximumWidth when that is positive: text 150
        // wide with a maximum of 120 gets 120.
        rect.right = rect.left + (maximumWidth > 0 && maximumWidth < width ? maximumWidth : width);
    }
    DrawTextIn(dc, rect, opaqueBackground, ellipsisTail);
}

bool CKVLabel::OnMouseMove(WPARAM, POINT point) {
    const bool hit = HitTest(point);
    if (hit) ::SetCursor(cursor);
    // Hover effects switch only when the pointer crosses the edge, so moves within the label
    // change nothing. The underline is set without a redraw, and the colour change that follows
    // asks for one.
    if (hoverEffects && hit && !hovered) {
        hovered = true;
        SetUnderline(hoverUnderline != 0, false);
        SetTextColor(hoverColour, true);
    } else if (hoverEffects && !hit && hovered) {
        hovered = false;
        SetUnderline(normalUnderline != 0, false);
        SetTextColor(normalColour, true);
    }
    return false;
}

void CKVLabel::SetText(const std::wstring& newText, bool redraw) {
    WidenForMeasuring();
    text = newText;
    fontDirty = true;
    // A new text drops the width GetTextWidth cached.
    cachedWidth = -1;
    Redraw(redraw);
}

void CKVLabel::SetFontSize(int size, int explicitHeight, bool redraw) {
    WidenForMeasuring();
    // A positive explicit height wins. Otherwise the size is used as is, with 5 added for the one
    // face compared here.
    fontHeight = explicitHeight > 0 ? explicitHeight : (fontFace == L"微软雅黑" ? size + 5 : size);
    fontDirty = true;
    Redraw(redraw);
}

void CKVLabel::SetFontFace(const std::wstring& face, bool redraw) {
    WidenForMeasuring();
    fontFace = face;
    fontDirty = true;
    Redraw(redraw);
}

void CKVLabel::SetHoverUnderline(bool normalOn, bool hoverOn, bool redraw) {
    hoverEffects = true;
    normalUnderline = normalOn;
    hoverUnderline = hoverOn;
    underline = normalOn;
    Redraw(redraw);
}

void CKVLabel::SetUnderline(bool on, bool redraw) {
    underline = on;
    fontDirty = true;
    Redraw(redraw);
}

std::wstring CKVLabel::GetText() const { return text; }

void CKVLabel::SetStateColors(COLORREF normalOne, COLORREF hoverOne, COLORREF checkedOne, bool redraw) {
    // checkedColours and checkedColour are only stored here; the colours applied now are the
    // normal and hover ones.
    checkedColours = true;
    checkedColour = checkedOne;
    SetHoverColors(normalOne, hoverOne, redraw);
}

void CKVLabel::SetHoverColors(COLORREF normalOne, COLORREF hoverOne, bool redraw) {
    hoverEffects = true;
    normalColour = normalOne;
    hoverColour = hoverOne;
    textColour = normalOne;
    Redraw(redraw);
}

void CKVLabel::SetTextColor(COLORREF colour, bool redraw) {
    if (textColour == colour) return;
    textColour = colour;
    fontDirty = true;
    Redraw(redraw);
}

void CKVLabel::SetDisabledTextColor(COLORREF colour) { disabledColour = colour; }

void CKVLabel::SetBkColor(COLORREF colour, bool opaque) {
    if (backgroundColour == colour) return;
    backgroundColour = colour;
    opaqueBackground = opaque;
    Invalidate();
}

void CKVLabel::SetFont(HFONT newFont) { font.reset(newFont); }

void CKVLabel::SetFormat(UINT newFormat) {
    format = newFormat;
    // Any non-zero format turns auto width off; format 0 leaves it as it was.
    if (newFormat != 0) autoWidth = 0;
}

void CKVLabel::SetAutoWidth(bool on, int maximum) {
    autoWidth = on;
    maximumWidth = maximum;
}

int CKVLabel::GetTextWidth() {
    if (cachedWidth >= 0) return cachedWidth;
    // Measured with no format flags from an empty rectangle in the host window's DC, whatever
    // format the label draws with. The result is cached until SetText clears it.
    const RECT measured = Measure(GetWindowDc(hostWindow).get(), RECT{0, 0, 0, 0}, 0);
    int width = measured.right - measured.left;
    if (maximumWidth > 0 && maximumWidth < width) width = maximumWidth;
    cachedWidth = width;
    return width;
}

void CKVLabel::SetBold(bool bold, bool redraw) {
    // 700 is the bold weight; 0 (FW_DONTCARE) lets the font mapper pick its default.
    const int wanted = bold ? 700 : 0;
    if (weight == wanted) return;
    WidenForMeasuring();
    weight = wanted;
    fontDirty = true;
    Redraw(redraw);
}

void CKVLabel::SetEllipsisTail(int count) { ellipsisTail = count; }
