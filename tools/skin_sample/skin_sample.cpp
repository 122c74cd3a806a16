// Shows a sample form built from the launcher's own skin pictures and controls, so that the look can
// be checked by eye (tools/skin_sample.sh takes a screenshot of it). Closes itself after a while.
#include <windows.h>

#include "ui/kv_form.h"
#include "ui/kv_image.h"
#include "ui/kv_label.h"

namespace {

class SampleForm : public CKVForm {
public:
    void Build(HMODULE skin) {
        background.blendMode = true;
        background.pngPicture = LoadPngResource(background.picture, skin, 170, 0);
        background.SetRect(RECT{0, 0, 1178, 782});
        title.SetFontFace(L"微软雅黑", false);
        title.SetFontSize(22, 0, false);
        title.SetBold(true, false);
        title.SetTextColor(RGB(244, 223, 160), false);
        title.SetText(L"Kivo游戏微端", false);
        title.SetRect(RECT{60, 40, 500, 80});
        link.SetFontFace(L"微软雅黑", false);
        link.SetFontSize(13, 0, false);
        link.SetHoverColors(RGB(170, 180, 200), RGB(233, 196, 106), false);
        link.SetHoverUnderline(false, true, false);
        link.SetText(L"官方网站  |  客服中心  |  游戏论坛", false);
        link.SetRect(RECT{60, 90, 600, 114});
        close.LoadStateImages(skin, 186, 187, 183);
        close.SetRect(RECT{1120, 24, 1148, 51});
        minimize.LoadStateImages(skin, 184, 185, 185);
        minimize.SetRect(RECT{1088, 24, 1115, 51});
        start.LoadStateImages(skin, 196, 197, 196);
        start.SetFontFace(L"微软雅黑", false);
        start.SetFontSize(18, 0, false);
        start.SetTextColor(RGB(26, 34, 54), false);
        start.SetText(L"进入游戏", false);
        start.SetRect(RECT{980, 690, 1114, 738});
        repair.LoadStateImages(skin, 190, 191, 190);
        repair.SetFontFace(L"微软雅黑", false);
        repair.SetFontSize(13, 0, false);
        repair.SetTextColor(RGB(236, 240, 246), false);
        repair.SetText(L"修复客户端", false);
        repair.SetRect(RECT{820, 699, 951, 729});
        bar.LoadImages(skin);
        bar.barInsets = Insets{30, 27, 0, 4};
        bar.backgroundInsets = Insets{12, 27, 15, 4};
        bar.SetRect(RECT{60, 704, 560, 723});
        bar.progress = 0.62f;
        status.SetFontFace(L"微软雅黑", false);
        status.SetFontSize(12, 0, false);
        status.SetTextColor(RGB(170, 180, 200), false);
        status.SetText(L"data\\pak03.bin  62.00%  1.84 MB/s", false);
        status.SetRect(RECT{60, 674, 560, 696});
        for (CKVBaseControl* control : {static_cast<CKVBaseControl*>(&background), static_cast<CKVBaseControl*>(&title),
                                        static_cast<CKVBaseControl*>(&link), static_cast<CKVBaseControl*>(&close),
                                        static_cast<CKVBaseControl*>(&minimize), static_cast<CKVBaseControl*>(&start),
                                        static_cast<CKVBaseControl*>(&repair), static_cast<CKVBaseControl*>(&bar),
                                        static_cast<CKVBaseControl*>(&status)})
            AddControl(control);
        start.SetState(1, false);  // shown as hovered
    }

    CKVImage background;
    CKVLabel title, link, status;
    CKVButton close, minimize, start, repair;
    CKVProgressBar bar;
};

SampleForm* g_form = nullptr;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        FillSolid(reinterpret_cast<HDC>(wParam), client, RGB(12, 16, 26));
        return 1;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (g_form && g_form->window == window && g_form->WindowProc(window, message, wParam, lParam) == 0) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    // The pictures come from the launcher's own resources, next to this program.
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring launcher = path;
    launcher = launcher.substr(0, launcher.rfind(L'\\') + 1) + L"KivoFerry.exe";
    HMODULE skin = LoadLibraryExW(launcher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"KivoSkinSample";
    RegisterClassExW(&windowClass);
    SampleForm form;
    g_form = &form;
    form.SetRect(RECT{0, 0, 1178, 782});
    if (!form.Create(L"KivoSkinSample", L"sample", instance, nullptr)) return 1;
    form.Build(skin);
    form.ShowCentered(SW_SHOWNORMAL);
    SetTimer(form.window, 1, _wtoi(commandLine) > 0 ? _wtoi(commandLine) : 8000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER) DestroyWindow(form.window);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
