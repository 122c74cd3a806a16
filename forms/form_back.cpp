/*
 * Builds and moves the launcher's layered background window. Create restyles the window and draws
 * its picture once, ShowBackground centres and shows it, and dragging it carries the login window
 * along. Render relies on the layered style that ApplyFormStyles adds, so styling must come first.
 */
#include "forms/form_back.h"

#include "base/unique_handle.h"
#include "forms/form_login.h"
#include "forms/forms_host.h"
#include "ui/image.h"

void ApplyFormStyles(HWND window, bool topMost) {
    SetWindowLongW(window, GWL_STYLE, (GetWindowLongW(window, GWL_STYLE) & kFormStyleMask) | kFormStyleAdd);
    // WS_EX_LAYERED is what lets Render hand the window its pixels through UpdateLayeredWindow.
    LONG exStyle = (GetWindowLongW(window, GWL_EXSTYLE) & ~kFormExStyleClear) | WS_EX_LAYERED;
    if (topMost) exStyle |= WS_EX_TOPMOST;
    SetWindowLongW(window, GWL_EXSTYLE, exStyle);
}

void CenterOnWorkArea(const CKVForm& form, bool topMost, bool keepPosition) {
    const RECT at = form.CenteredClient();
    UINT flags = SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOSIZE;
    // With SWP_NOMOVE only the z-order and visibility change; SWP_NOSIZE makes the zero width and
    // height be ignored.
    if (keepPosition) flags |= SWP_NOMOVE;
    SetWindowPos(form.window, topMost ? HWND_TOPMOST : HWND_TOP, at.left, at.top, 0, 0, flags);
    ShowWindow(form.window, SW_SHOWNORMAL);
}

bool CFormBack::Create() {
    const LauncherSettings& settings = Settings();
    if (!CKVForm::Create(settings.windowClass, settings.title, settings.instance, nullptr)) return false;
    ApplyFormStyles(window, settings.topMost == 1);
    Render();
    return true;
}

void CFormBack::Render() {
    // The DIB takes the size of the form's rectangle; the picture is drawn at its own size from
    // the top-left corner, and any area it leaves uncovered keeps what the new bitmap holds.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Released in the reverse order: the bitmap leaves the memory DC before either goes.
    const UniqueWindowDc screen = GetWindowDc(window);
    const UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    // A 32-bit DIB keeps the alpha channel that the layered window needs, whatever the screen's depth.
    void* bits = nullptr;
    const UniqueBitmap bitmap(CreateTopDownDib(width, height, &bits));
    const UniqueSelection selected = SelectInto(memory.get(), bitmap.get());
    CImage picture;
    // Loading premultiplies the picture, as the alpha blend wants it.
    if (LoadPngResource(picture, Settings().instance, 170, 0)) {
        const int w = picture.Width(), h = picture.Height();
        // A picture with alpha is blended at full opacity; one without is copied one to one at the
        // same size.
        if (picture.HasAlpha()) picture.AlphaBlit(memory.get(), 0, 0, w, h, 0, 0, w, h, 255);
        else picture.StretchBlit(memory.get(), 0, 0, w, h, 0, 0, w, h);
    }
    POINT origin{0, 0};
    SIZE size{width, height};
    // Constant alpha 255 together with AC_SRC_ALPHA means each pixel's own alpha alone decides how
    // transparent it is.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, screen.get(), &origin, &size, memory.get(), &origin, 0, &blend, ULW_ALPHA);
}

void CFormBack::ShowBackground(bool keepPosition) {
    const bool topMost = Settings().topMost == 1;
    SetTaskbarButton(window, true, topMost);
    CenterOnWorkArea(*this, topMost, keepPosition);
}

bool CFormBack::OnLButtonDown(WPARAM, POINT) {
    // SC_MOVE combined with HTCAPTION starts the system's mouse drag of the window, as if its
    // caption had been grabbed.
    SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    return true;
}

void CFormBack::OnMove() {
    const HWND login = Forms().Login().GetHwnd();
    if (!login || !IsWindow(login)) return;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Keeps the login window's top-left corner on the background's client origin without changing
    // its size, z-order or activation; nothing happens before the login window exists.
    SetWindowPos(login, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CFormBack::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A zero from the form's procedure means it handled the message; anything else goes to the
    // default procedure.
    if (CKVForm::WindowProc(handle, message, wParam, lParam) == 0) return 0;
    return DefWindowProcW(handle, message, wParam, lParam);
}
