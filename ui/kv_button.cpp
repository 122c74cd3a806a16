/*
 * CKVButton is a label whose picture follows the mouse: the down, up and move handlers move it
 * between states 0 (normal), 1 (hovered), 2 (pressed) and 3 (released), and SetState swaps
 * `current` to the matching picture, trying the checked set first when checked. SetEnabled picks
 * the enabled or disabled look, LoadStateImages fills the pictures from PNG resources, and Paint
 * draws `current` as a nine-grid or as a whole picture, with the text over it.
 */
#include "ui/kv_label.h"

CKVButton::CKVButton() {
    typeName = L"CKVButton";
    format = DT_CENTER;
    autoWidth = 0;
}

bool CKVButton::OnLButtonDown(WPARAM, POINT) {
    ::SetCursor(cursor);
    // State 2 selects the pressed picture.
    SetState(2, true);
    return false;
}

bool CKVButton::OnLButtonUp(WPARAM, POINT) {
    ::SetCursor(cursor);
    // State 3 shows the hover picture, since only states 0 and 2 have their own.
    SetState(3, true);
    return false;
}

bool CKVButton::OnMouseMove(WPARAM flags, POINT point) {
    CKVLabel::OnMouseMove(flags, point);
    // The form forwards moves to controls the mouse has left too, so a miss returns the button to
    // state 0.
    SetState(HitTest(point) ? 1 : 0, true);
    return false;
}

int CKVButton::GetImageWidth() const {
    if (!current.IsNull()) return current.Width();
    return normal.IsNull() ? 0 : normal.Width();
}

int CKVButton::GetImageHeight() const {
    if (!current.IsNull()) return current.Height();
    return normal.IsNull() ? 0 : normal.Height();
}

void CKVButton::SetState(int newState, bool redraw) {
    // Repeating the current state does nothing, which keeps each hover move from invalidating
    // again.
    if (newState == state) return;
    // 4 is a request and is never stored: it re-picks the picture of the current state and falls
    // back to the normal one when that state has none.
    const bool reapply = newState == 4;
    if (!reapply) state = newState;
    const int s = state;
    const bool active = s == 1 || s == 2 || s == 3;
    bool pictureSet = false;
    auto use = [&](const CImage& picture) {
        if (picture.IsNull()) return false;
        current = picture;
        return pictureSet = true;
    };
    // Checked buttons try their own picture set first; when it lacks the state's picture the
    // unchecked set below is tried, and its hover colour may replace the checked colour.
    if (checked) {
        if (checkedColours) SetTextColor(checkedColour, true);
        else if (hoverEffects) SetTextColor(active ? hoverColour : normalColour, true);
        // States 1 and 3 share the hover picture, so going from 3 to 1 swaps in the same picture
        // again.
        const CImage& forState = s == 0 ? checkedNormal : s == 2 ? checkedPressed : checkedHover;
        if (!use(forState) && reapply) use(checkedNormal);
    }
    if (!pictureSet) {
        if (hoverEffects) SetTextColor(active ? hoverColour : normalColour, true);
        const CImage& forState = s == 0 ? normal : s == 2 ? pressed : hover;
        // Without a reapply a missing picture keeps `current` as it was: with no hover picture,
        // moving over the button sets state 1 but repaints nothing.
        if (!use(forState) && reapply) use(normal);
    }
    // Hidden or disabled buttons record the state without repainting.
    if (redraw && visible && enabled && (pictureSet || reapply)) Invalidate();
}

void CKVButton::SetEnabled(bool enable, bool redraw) {
    if (enable) {
        // Enabling shows the checked normal picture when checked and one exists, else the normal
        // one.
        current = checked && !checkedNormal.IsNull() ? checkedNormal : normal;
    } else {
        current = normal;
        if (!checked && !disabled.IsNull()) current = disabled;
        else if (checked && !checkedDisabled.IsNull()) current = checkedDisabled;
        else if (checked && !checkedNormal.IsNull()) current = checkedNormal;
    }
    // The picture is chosen even when the enabled state does not change, in which case the base
    // call returns without invalidating.
    CKVBaseControl::SetEnabled(enable, redraw);
}

void CKVButton::LoadStateImages(HMODULE module, int normalId, int hoverId, int pressedId) {
    // alphaPicture records whether the normal picture came from a PNG; a bitmap-only resource
    // gives false, and painting then uses key-colour blits.
    alphaPicture = LoadPngResource(normal, module, normalId, alphaThreshold);
    LoadPngResource(hover, module, hoverId, alphaThreshold);
    LoadPngResource(pressed, module, pressedId, alphaThreshold);
    current = normal;
}

void CKVButton::LoadCheckedImages(HMODULE module) {
    LoadPngResource(checkedNormal, module, 209, alphaThreshold);
    LoadPngResource(checkedHover, module, 210, alphaThreshold);
    LoadPngResource(checkedPressed, module, 210, alphaThreshold);
}

void CKVButton::PaintPicture(HDC dc) {
    const BlitKind kind = alphaPicture ? BlitKind::Alpha : BlitKind::Transparent;
    if (DrawNineGrid(current, kind, dc, rect, insets.left, insets.top, insets.right, insets.bottom)) return;
    // No split fitted, so the whole picture is drawn: stretched over rect when stretchWhole is
    // set, else at its own size and centred vertically when shorter, so a 20-pixel picture in a
    // 30-pixel rect lands 5 pixels below rect.top.
    const int W = current.Width(), H = current.Height();
    const int areaHeight = rect.bottom - rect.top;
    const int dw = stretchWhole ? rect.right - rect.left : W;
    const int dh = stretchWhole ? areaHeight : H;
    const int dy = !stretchWhole && H < areaHeight ? rect.top + (areaHeight - H) / 2 : rect.top;
    if (alphaPicture) current.AlphaBlit(dc, rect.left, dy, dw, dh, 0, 0, W, H, 254);
    else current.TransparentBlit(dc, rect.left, dy, dw, dh, 0, 0, W, H);
}

void CKVButton::Paint(HDC dc) {
    if (!visible) return;
    if (!current.IsNull()) PaintPicture(dc);
    if (text.empty()) return;
    // Text is drawn after the picture so it lies on top, inside rect shrunk by textPadding.
    const RECT area{rect.left + textPadding.left, rect.top + textPadding.top, rect.right - textPadding.right,
                    rect.bottom - textPadding.bottom};
    DrawTextIn(dc, area, false, ellipsisTail);
}
