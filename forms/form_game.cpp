#include "forms/form_game.h"

#include "app/global_module.h"
#include "app/shell.h"

bool CFormGame::Create(const std::wstring& url) {
    const CGlobalModule& app = App();
    if (!CKVForm::Create(app.windowClass, app.title, app.instance, nullptr)) return false;
    SetWindowLongW(window, GWL_STYLE, (GetWindowLongW(window, GWL_STYLE) & 0xFF3AFFFF) | WS_SYSMENU | WS_MINIMIZEBOX);
    view.Create(window, RECT{308, 170, 910, 547}, L"about:blank");
    view.notifier.Subscribe(this, &CFormGame::OnViewNotify);
    view.blockNewWindows = true;
    view.Navigate(url);
    return true;
}

void CFormGame::Maximize() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window, nullptr, 0, 0, work.right, work.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
    LayoutGame();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

void CFormGame::LayoutGame() {
    RECT client{};
    GetClientRect(window, &client);
    MoveWindow(view.Window(), 0, 0, client.right, client.bottom, TRUE);
}

void CFormGame::OnViewNotify(unsigned code, uintptr_t, intptr_t) {
    if (code == WN_OPEN_EXTERNAL) OpenUrlInBrowser(view.currentUrl);
}

LRESULT CFormGame::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CKVForm::WindowProc(handle, message, wParam, lParam) == 0) return 0;
    return DefWindowProcW(handle, message, wParam, lParam);
}

bool CFormGame::PreTranslate(MSG& message) { return view.PreTranslate(&message) != 0; }
