#include "forms/form_back.h"

LRESULT CFormBack::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window_, &client);
        HBRUSH brush = CreateSolidBrush(RGB(18, 22, 34));
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    return CFormBase::WindowProc(message, wParam, lParam);
}
