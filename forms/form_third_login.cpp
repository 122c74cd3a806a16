#include "forms/form_third_login.h"

#include "app/global_module.h"
#include "app/messages.h"
#include "app/shell.h"

bool CFormThirdLogin::Create(const std::wstring& url) {
    const CGlobalModule& app = App();
    if (!CKVForm::Create(app.windowClass, app.title, app.instance, nullptr)) return false;
    SetWindowLongW(window, GWL_STYLE, (GetWindowLongW(window, GWL_STYLE) & 0xFF3AFFFF) | WS_SYSMENU | WS_MINIMIZEBOX);
    roundCorners = true;
    OnSize();
    view.Create(window, RECT{308, 170, 910, 547}, L"about:blank");
    view.notifier.Subscribe(this, &CFormThirdLogin::OnViewNotify);
    view.blockNewWindows = true;
    view.Navigate(url);
    return true;
}

void CFormThirdLogin::ShowCentered() {
    if (!window) return;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = (rect.left + work.right - rect.right) / 2, y = (rect.top + work.bottom - rect.bottom) / 2;
    SetWindowPos(window, nullptr, x, y, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER | SWP_SHOWWINDOW);
    MoveWindow(view.Window(), 2, 30, rect.right - rect.left - 4, rect.bottom - rect.top - 32, TRUE);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

void CFormThirdLogin::OnViewNotify(unsigned code, uintptr_t, intptr_t) {
    if (code == WN_OPEN_EXTERNAL) OpenUrlInBrowser(view.currentUrl);
}

LRESULT CFormThirdLogin::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_CLOSE_THIRD_LOGIN) {
        Close();
        return 0;
    }
    if (CKVForm::WindowProc(handle, message, wParam, lParam) == 0) return 0;
    return DefWindowProcW(handle, message, wParam, lParam);
}

bool CFormThirdLogin::PreTranslate(MSG& message) { return view.PreTranslate(&message) != 0; }
