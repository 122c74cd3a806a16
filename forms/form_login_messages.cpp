// The login window's messages: the application messages of other processes and of the social-account
// window, the update's news, and the keyboard and mouse filter of the message loop.
#include <algorithm>

#include "base/core/text.h"
#include "forms/form_back.h"
#include "forms/forms_host.h"
#include "forms/messages.h"
#include "forms/form_login.h"

namespace {

// How much of a file name's end the progress line keeps when it cuts the name: "0012.pak".
constexpr size_t kFileNameEndKept = 8;

float Clamped(float value) {
    if (!(value >= 0.0f)) return 0.0f;  // NaN too
    return value > 1.0f ? 1.0f : value;
}

// The keys the page gets to see: editing shortcuts, Tab, Enter and Delete.
bool PageKey(WPARAM key) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (control && (key == 'C' || key == 'V' || key == 'X' || key == 'Z')) return true;
    return key == VK_TAB || key == VK_RETURN || key == VK_DELETE;
}

}  // namespace

bool ForwardPageKey(CBrowserView& view, MSG& message) {
    const UINT id = message.message;
    if (id == WM_KEYUP) return view.PreTranslate(&message) != 0;
    if (id == WM_KEYDOWN || (id >= 0x0102 && id <= 0x0109))
        return PageKey(message.wParam) && view.PreTranslate(&message) != 0;
    return false;
}

LRESULT CFormLogin::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CKVForm::WindowProc(handle, message, wParam, lParam) == 0) return 0;
    switch (message) {
        case WM_DESTROY: PostQuitMessage(0); return 0;
        case UM_CONFIRM_EXIT:
            if (ConfirmExit(window)) {
                PostQuitMessage(0);
                Close();
            }
            return 0;
        case UM_THIRD_LOGIN_RESULT: SendThirdLoginResult(); return 0;
        default: return DefWindowProcW(handle, message, wParam, lParam);
    }
}

void CFormLogin::OnUpdateProgress(float fraction, float newRate) {
    const float value = Clamped(fraction);
    const float shown = progressBar.progress;
    // Small steps move only the text; the bar follows in whole hundredths, and always to full.
    if (value >= 1.0f || (value != shown && (value - shown >= 0.01f || shown - value >= 0.01f))) {
        progressBar.progress = value;
        RECT area = progressBar.rect;
        area.right += 5;
        InvalidateRect(window, &area, FALSE);
    }
    progress = value;
    rate = newRate;
    UpdateProgressText(value >= 1.0f);
}

void CFormLogin::OnUpdateStatus(const std::wstring& text, float newRate) {
    statusText = text;
    rate = newRate;
    UpdateProgressText(true);
}

void CFormLogin::UpdateProgressText(bool force) {
    const DWORD now = tickSource ? tickSource() : GetTickCount();
    if (!force && textShown_ && now - lastTextTick_ < 60) return;
    const bool megabytes = rate > 1000.0f;
    const std::wstring figures = FormatText(L"  %.2f%%  %.2f %ls", progress * 100.0,
                                            megabytes ? rate / 1000.0 : static_cast<double>(rate),
                                            megabytes ? L"MB/s" : L"KB/s");
    const std::wstring line = statusText.substr(0, 511 - figures.size()) + figures;
    // A line too long for the label loses the middle of the file name: its end (which file of a
    // numbered series) and the figures stay whole.
    progressLabel.SetEllipsisTail(static_cast<int>(std::min(line.size(), figures.size() + kFileNameEndKept)));
    progressLabel.SetText(line, true);
    lastTextTick_ = now;
    textShown_ = true;
}

void CFormLogin::SetVersionText(const std::wstring& text) {
    versionText_ = text;
    if (window) versionLabel.SetText(versionText_, true);
}

bool CFormLogin::PreTranslate(MSG& message) {
    const UINT id = message.message;
    if (id >= WM_KEYFIRST && id <= WM_KEYLAST) return ForwardPageKey(view, message);
    if (id == WM_LBUTTONDOWN || id == WM_RBUTTONDOWN) {
        // The background may have been left behind by a drag of this window; it catches up here.
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        SetWindowPos(Forms().Background().GetHwnd(), nullptr, origin.x, origin.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return false;
}
