/*
 * CKVForm is itself a control that owns a popup window and routes its messages: WindowProc turns
 * them into handler calls, and the handlers pass mouse events on to the registered controls, which
 * it stores but does not own. Controls are painted in the order added and searched in reverse, so
 * a later control draws on top and also gets the mouse first. Mouse tracking, the rounded window
 * region, centring in the primary work area and resizing from the borderless edges through a
 * system command are handled here too.
 */
#include "ui/kv_form.h"

#include <windowsx.h>

#include "base/unique_handle.h"
#include "ui/core/skin_math.h"

namespace {

// Signed: left of or above the primary monitor, and outside a window that holds the capture, the
// coordinates are negative.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

// SPI_GETWORKAREA gives the primary monitor's area without the taskbar; on failure the zero
// rectangle is returned.
RECT WorkArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

void SetTaskbarButton(HWND window, bool shown, bool topMost) {
    // A tool window gets no taskbar button and an app window gets one, so exactly one of the two
    // is set; topMost only adds WS_EX_TOPMOST and never removes it.
    LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE) & ~(WS_EX_APPWINDOW | WS_EX_TOOLWINDOW);
    exStyle |= shown ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
    if (topMost) exStyle |= WS_EX_TOPMOST;
    SetWindowLongW(window, GWL_EXSTYLE, exStyle);
}

RECT CenteredInWorkArea(int width, int height) {
    const RECT work = WorkArea();
    // With a work area of 0, 0, 1920, 1040 an 800 x 600 window lands at 560, 220.
    const SkinRect at = CenteredIn(SkinRect{work.left, work.top, work.right, work.bottom}, width, height);
    return RECT{at.left, at.top, at.right, at.bottom};
}

ResizeEdge ResizeEdgeAt(POINT p, int W, int H) {
    // The 10-pixel corner zones are tested before the 5-pixel edge strips, so corners win. The
    // codes follow the WMSZ numbering (1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom,
    // 7 bottom left, 8 bottom right); in a 400 x 300 client, (395, 295) gives 8.
    if (p.x <= 10 && p.y <= 10) return {4, IDC_SIZENWSE};
    if (p.x >= W - 10 && p.y >= H - 10) return {8, IDC_SIZENWSE};
    if (p.x >= W - 10 && p.y <= 10) return {5, IDC_SIZENESW};
    if (p.x <= 10 && p.y >= H - 10) return {7, IDC_SIZENESW};
    if (p.x <= 5) return {1, IDC_SIZEWE};
    if (p.x >= W - 5) return {2, IDC_SIZEWE};
    if (p.y <= 5) return {3, IDC_SIZENS};
    if (p.y >= H - 5) return {6, IDC_SIZENS};
    // Away from every edge the code is 0, which callers treat as no resize.
    return {};
}

CKVForm::CKVForm() { typeName = L"CKVForm"; }

bool CKVForm::OnLButtonDown(WPARAM, POINT) {
    // A click anywhere on the form gives its window the keyboard focus.
    SetFocus(window);
    return true;
}

bool CKVForm::OnMouseMove(WPARAM flags, POINT point) {
    // Hover and leave notifications are re-armed before any control sees the move.
    TrackMouse();
    // Controls the mouse has left hear of it first, so that they drop their hover look.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (!(*it)->HitTest(point)) (*it)->OnMouseMove(flags, point);
    // Only the topmost control under the point receives the move, and its answer becomes the
    // form's.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if ((*it)->HitTest(point)) return (*it)->OnMouseMove(flags, point);
    return false;
}

bool CKVForm::OnMouseWheel(WPARAM flags, POINT point) {
    CKVBaseControl* control = ControlAt(point);
    return control ? control->OnMouseWheel(flags, point) : false;
}

void CKVForm::Paint(HDC dc) {
    // Painting in insertion order puts later controls on top, matching the reverse search used for
    // the mouse.
    for (CKVBaseControl* control : controls) control->Paint(dc);
}

void CKVForm::Relayout(const POINT* offset) {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) (*it)->Relayout(offset);
}

bool CKVForm::AddControl(CKVBaseControl* control) {
    control->hostWindow = window;
    control->SetOwner(this);
    // Duplicates are not checked; RemoveControl takes out only the first match.
    controls.push_back(control);
    return true;
}

bool CKVForm::RemoveControl(CKVBaseControl* control) {
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if (*it == control) {
            controls.erase(it);
            return true;
        }
    }
    return false;
}

bool CKVForm::OnMouseLeave(WPARAM flags, POINT point) {
    // With tracking set during the forwarded move, TrackMouse re-arms only if a hover arrived;
    // clearing it afterwards lets the next real move re-arm.
    tracking = true;
    OnMouseMove(flags, point);
    tracking = false;
    return true;
}

bool CKVForm::OnMouseHover(WPARAM, POINT) {
    hovered = true;
    return true;
}

void CKVForm::OnSize() {
    Relayout(nullptr);
    RECT client{};
    GetClientRect(window, &client);
    const int corner = roundCorners ? 4 : 0;
    // The region is one pixel larger than the client because a round-rect region leaves out its
    // right and bottom edges; without corners it is a plain rectangle. The window takes the
    // region, so it is not deleted here.
    SetWindowRgn(window, CreateRoundRectRgn(0, 0, client.right + 1, client.bottom + 1, corner, corner), TRUE);
}

void CKVForm::OnMove() {}

void CKVForm::OnActivate() {}

void CKVForm::TrackMouse() {
    // Armed tracking is left alone until a hover has fired, since TME_HOVER ends after one
    // WM_MOUSEHOVER.
    if (tracking && !hovered) return;
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = window;
    track.dwHoverTime = 300;
    TrackMouseEvent(&track);
    tracking = true;
}

void CKVForm::StartSysCommand(int command, HWND target) {
    if (!target) target = window;
    BOOL dragFull = FALSE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &dragFull, 0);
    // Full-window dragging is switched off for the size loop and restored after it, so only the
    // outline follows the mouse.
    if (dragFull) SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, 0, nullptr, 0);
    // 0xF000 is SC_SIZE; adding a WMSZ edge code starts sizing from that edge, and SendMessageW
    // returns when the loop ends.
    SendMessageW(target, WM_SYSCOMMAND, 0xF000 + command, 0);
    if (dragFull) SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, 1, nullptr, 0);
}

bool CKVForm::Create(const wchar_t* className, const wchar_t* title, HINSTANCE instance, HWND parent) {
    // A form that already has a window keeps it and reports success.
    if (window) return true;
    window = CreateWindowExW(0, className, title, WS_POPUP, rect.left, rect.top, rect.right, rect.bottom, parent,
                             nullptr, instance, nullptr);
    if (window) SetWindowTextW(window, L"Duskreach");
    return window != nullptr;
}

// Centres by the stored rect's size, while CenteredClient uses the live client size.
RECT CKVForm::CenteredBounds() const { return CenteredInWorkArea(rect.right - rect.left, rect.bottom - rect.top); }

RECT CKVForm::CenteredClient() const {
    RECT client{};
    GetClientRect(window, &client);
    return CenteredInWorkArea(client.right - client.left, client.bottom - client.top);
}

bool CKVForm::ShowCentered(int showCommand) {
    if (!window) return false;
    const RECT at = CenteredClient();
    // Only the position changes; SWP_SHOWWINDOW shows the window there before showCommand applies.
    SetWindowPos(window, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return true;
}

void CKVForm::Hide() { ShowWindow(window, SW_HIDE); }

void CKVForm::Minimize() { ShowWindow(window, SW_MINIMIZE); }

void CKVForm::BringToFront() {
    // A minimised window is restored first, since raising it alone would leave it iconic.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    ShowWindow(window, SW_SHOW);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
}

bool CKVForm::Close() {
    // Focus goes back to the host window before this one is destroyed.
    if (hostWindow) SetFocus(hostWindow);
    DestroyWindow(window);
    return true;
}

void CKVForm::InvalidateControls(bool onlyDirty) {
    // With onlyDirty set, only controls flagged dirty are invalidated.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (!onlyDirty || (*it)->dirty) (*it)->Invalidate();
}

HWND CKVForm::GetHwnd() const { return window; }

LRESULT CKVForm::WindowProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOVE: OnMove(); return 0;
    case WM_SIZE: OnSize(); return 0;
    case WM_ACTIVATE:
        // Only activation, not deactivation (LOWORD 0), reaches OnActivate.
        if (LOWORD(wParam) != 0) OnActivate();
        return 0;
    case WM_PAINT: {
        const ScopedPaint paint(window);
        Paint(paint.get());
        return 0;
    }
    case WM_CLOSE: Close(); return 0;
    case WM_MOUSEMOVE: OnMouseMove(wParam, PointOf(lParam)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(wParam, PointOf(lParam)); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, PointOf(lParam)); return 0;
    case WM_MOUSEWHEEL: {
        POINT point = PointOf(lParam);
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point
        // is converted before hit testing.
        ScreenToClient(window, &point);
        OnMouseWheel(wParam, point);
        return 0;
    }
    case WM_MOUSEHOVER: OnMouseHover(wParam, PointOf(lParam)); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(wParam, PointOf(lParam)); return 0;
    // Unhandled messages return 1 rather than 0.
    default: return 1;
    }
}

bool CKVForm::PreTranslate(MSG&) { return true; }

CKVBaseControl* CKVForm::ControlAt(POINT point) const {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if ((*it)->HitTest(point)) return *it;
    return nullptr;
}

CKVBaseControl* CKVForm::ReleaseOnControl(WPARAM flags, POINT point) {
    CKVBaseControl* control = ControlAt(point);
    if (control) control->OnLButtonUp(flags, point);
    return control;
}

bool CKVForm::HandleResizeBorder(POINT point, bool buttonDown) {
    // The client origin (0, 0) is never treated as a resize point.
    if (point.x == 0 && point.y == 0) return false;
    if (const CKVBaseControl* control = ControlAt(point)) {
        const std::wstring type = control->GetTypeName();
        // Over a button the click belongs to the button, not the border.
        if (type == L"CKVButton" || type == L"CKVIconButton") return false;
    }
    RECT client{};
    GetClientRect(window, &client);
    const ResizeEdge edge = ResizeEdgeAt(point, client.right - client.left, client.bottom - client.top);
    if (!edge.code) return false;
    SetCursor(LoadCursorW(nullptr, edge.cursor));
    // Without the button down only the cursor changes; true reports the point as on a border
    // either way.
    if (buttonDown) StartSysCommand(edge.code);
    return true;
}
