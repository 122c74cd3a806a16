#include "forms/form_login.h"

#include <memory>
#include <string>

#include "app/core/text.h"

#include "app/global_module.h"
#include "app/messages.h"
#include "ui/image.h"

namespace {

// Posted to itself once created: the windows come into view when the first page is ready.
constexpr UINT kPageReady = WM_APP + 1;

void CenterOnWorkArea(HWND window) {
    RECT work, frame;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = work.left + ((work.right - work.left) - width) / 2;
    const int y = work.top + ((work.bottom - work.top) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool CFormLogin::Create() {
    if (!CreateWindowOnly()) return false;
    PostMessageW(window_, kPageReady, 0, 0);
    return true;
}

void CFormLogin::MoveIntoView() {
    CenterOnWorkArea(App().formBack.Window());
    CenterOnWorkArea(window_);
}

void CFormLogin::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    FillSolid(dc, client, RGB(24, 30, 46));

    HFONT font = CreateFontW(-40, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei");
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(236, 201, 120));
    RECT line = client;
    line.bottom = client.bottom / 2;
    DrawTextW(dc, App().title, -1, &line, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    SelectObject(dc, previous);
    DeleteObject(font);

    SetTextColor(dc, RGB(150, 160, 185));
    line.top = client.bottom / 2 + 16;
    line.bottom = client.bottom;
    const std::wstring label = VersionText();
    const std::wstring version = FormatText(L"3.0.0.0   %ls   %ls  %.0f%%", label.c_str(), StatusText().c_str(), progress_ * 100);
    DrawTextW(dc, version.c_str(), -1, &line, DT_CENTER | DT_TOP | DT_SINGLELINE);
    EndPaint(window_, &paint);
}

void CFormLogin::SetVersionText(const std::wstring& text) {
    {
        std::lock_guard<std::mutex> hold(textLock_);
        versionText_ = text;
    }
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

std::wstring CFormLogin::VersionText() const {
    std::lock_guard<std::mutex> hold(textLock_);
    return versionText_;
}

std::wstring CFormLogin::StatusText() const {
    std::lock_guard<std::mutex> hold(textLock_);
    return statusText_;
}

LRESULT CFormLogin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case UM_UPDATE_PROGRESS: {
        const float value = FloatFromBits(wParam);
        progress_ = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        if (window_) InvalidateRect(window_, nullptr, FALSE);
        return 0;
    }
    case UM_UPDATE_STATUS: {
        // The text was allocated by the sender and belongs to this window now.
        std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(wParam));
        {
            std::lock_guard<std::mutex> hold(textLock_);
            statusText_ = *text;
        }
        if (window_) InvalidateRect(window_, nullptr, FALSE);
        return 0;
    }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case UM_EXIT_LAUNCHER:
        case UM_GAME_STARTED:
            Close();
            return 0;
        case kPageReady:
            MoveIntoView();
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        default:
            return CFormBase::WindowProc(message, wParam, lParam);
    }
}
