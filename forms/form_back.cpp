#include "forms/form_back.h"

#include "ui/image.h"

LRESULT CFormBack::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window_, &client);
        FillSolid(reinterpret_cast<HDC>(wParam), client, RGB(18, 22, 34));
        return 1;
    }
    return CFormBase::WindowProc(message, wParam, lParam);
}
