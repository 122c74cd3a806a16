/*
 * CKVBaseControl gives every drawn control its defaults: handlers that set the cursor and report
 * the event as not handled, a rectangle in host-client coordinates, and repainting through the
 * host window. Relayout pins the rectangle to the host's right edge, HitTest gates mouse delivery
 * on visibility and enabled state, and the setters invalidate only when something changed.
 */
#include "ui/kv_control.h"

CKVBaseControl::CKVBaseControl() : cursor(LoadCursorW(nullptr, IDC_ARROW)) {}

bool CKVBaseControl::OnLButtonDown(WPARAM, POINT) {
    SetCursor(cursor);
    return false;
}

bool CKVBaseControl::OnLButtonUp(WPARAM, POINT) {
    SetCursor(cursor);
    return false;
}

// The cursor is set only over the control, so a move forwarded to a control the mouse has left
// leaves the cursor alone.
bool CKVBaseControl::OnMouseMove(WPARAM, POINT point) {
    if (HitTest(point)) SetCursor(cursor);
    return false;
}

bool CKVBaseControl::OnLButtonDblClk(WPARAM, POINT) { return false; }

bool CKVBaseControl::OnMouseWheel(WPARAM, POINT) { return false; }

void CKVBaseControl::Paint(HDC) {}

void CKVBaseControl::SetRect(const RECT& newRect) { rect = newRect; }

void CKVBaseControl::SetMargins(const RECT& newMargins) {
    margins = newMargins;
    Relayout(nullptr);
}

RECT CKVBaseControl::GetRect() const { return rect; }

std::wstring CKVBaseControl::GetTypeName() const { return typeName; }

void CKVBaseControl::Relayout(const POINT* offset) {
    if (anchor == L"right") {
        RECT client{};
        GetClientRect(hostWindow, &client);
        const LONG width = client.right - client.left;
        // The left and right margins are measured back from the client's right edge: with a
        // 400-pixel client, left 60 and right 20, the control spans x 340 to 380.
        SetRect(RECT{width - margins.left, margins.top, width - margins.right, margins.bottom});
    }
    if (offset) OffsetRect(&rect, offset->x, offset->y);
}

// Hidden and disabled controls never hit, so the form neither forwards clicks to them nor finds
// them in ControlAt.
bool CKVBaseControl::HitTest(POINT point) const { return visible && enabled && PtInRect(&rect, point); }

void CKVBaseControl::SetOwner(CKVForm* form) { owner = form; }

void CKVBaseControl::SetVisible(bool show, bool redraw) {
    if (visible == show) return;
    visible = show;
    if (redraw) Invalidate();
}

void CKVBaseControl::SetEnabled(bool enable, bool redraw) {
    if (enabled == enable) return;
    enabled = enable;
    if (redraw) Invalidate();
}

void CKVBaseControl::Invalidate() {
    // A layered host gets a posted WM_PAINT; other hosts invalidate just this rect without erasing
    // and repaint before the call returns.
    if (layeredHost) {
        PostMessageW(hostWindow, WM_PAINT, 0, 0);
        return;
    }
    RedrawWindow(hostWindow, &rect, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
}
