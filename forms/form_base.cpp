#include "forms/form_base.h"

#include "app/global_module.h"

CFormBase::~CFormBase() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

bool CFormBase::CreateWindowOnly() {
    const CGlobalModule& app = App();
    // The handle is stored only after creation returns: messages sent during creation go to the
    // default procedure.
    window_ =
        CreateWindowExW(WindowExStyle(), app.windowClass, app.title, WindowStyle(), rect_.left, rect_.top,
                        rect_.right - rect_.left, rect_.bottom - rect_.top, nullptr, nullptr, app.instance, nullptr);
    return window_ != nullptr;
}

bool CFormBase::Create() { return CreateWindowOnly(); }

LRESULT CFormBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window_, message, wParam, lParam);
}

void CFormBase::Close() {
    if (window_ && IsWindow(window_)) SendMessageW(window_, WM_CLOSE, 0, 0);
}
