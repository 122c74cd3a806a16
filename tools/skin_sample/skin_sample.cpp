// Shows a sample form built from the launcher's own skin pictures and controls, so that the look can
// be checked by eye (tools/skin_sample.sh takes a screenshot of it). Closes itself after a while.
#include <windows.h>

#include "ui/kv_form.h"
#include "ui/kv_image.h"
#include "ui/kv_label.h"

namespace {

// Text colour of the login window's version and progress lines.
constexpr COLORREF kLineColour = RGB(0xCC, 0x9B, 0x43);

void SetUpLabel(CKVLabel& label, const wchar_t* face, int size, COLORREF colour, const wchar_t* text, RECT rect) {
    if (face) label.SetFontFace(face, false);
    label.SetFontSize(size, 0, false);
    label.SetTextColor(colour, false);
    label.SetText(text, false);
    label.SetRect(rect);
}

// Laid out as the login window is, on its backdrop, showing the network-error look of the page area.
class SampleForm : public CKVForm {
public:
    void Build(HMODULE skin) {
        background.blendMode = true;
        background.pngPicture = LoadPngResource(background.picture, skin, 170, 0);
        background.SetRect(RECT{0, 0, 1178, 782});
        SetUpLabel(title, L"微软雅黑", 20, RGB(244, 223, 160), L"Kivo游戏微端", RECT{102, 96, 380, 126});
        title.SetBold(true, false);
        SetUpLabel(status, L"微软雅黑", 17, RGB(255, 255, 0), L"检测到您的网络异常，点击这里重试！",
                   RECT{557, 319, 877, 345});
        status.SetUnderline(true, false);
        SetUpLabel(version, nullptr, 14, kLineColour, L"[版本]v1.01.2741", RECT{490, 535, 690, 555});
        SetUpLabel(line, nullptr, 14, kLineColour, L"正在更新资源  62.00%  1.84 MB/s", RECT{770, 535, 975, 555});
        line.SetAutoWidth(false, 0);
        line.SetFormat(DT_RIGHT | DT_SINGLELINE);
        minimize.LoadStateImages(skin, 192, 193, 193);
        minimize.SetRect(RECT{1007, 112, 1035, 140});
        close.LoadStateImages(skin, 188, 189, 189);
        close.SetRect(RECT{1036, 106, 1070, 140});
        // As in the login window, the round buttons and the bar drop their faintest edge pixels.
        reload.alphaThreshold = repair.alphaThreshold = bar.alphaThreshold = 200.0f;
        reload.LoadStateImages(skin, 233, 234, 235);
        reload.SetRect(RECT{1060, 480, 1130, 548});
        // The hover picture as the normal one: the pointer's first move over the form resets any state set
        // here, and the screenshot should show the hover look.
        repair.LoadStateImages(skin, 237, 237, 238);
        repair.SetRect(RECT{1060, 560, 1128, 628});
        bar.LoadImages(skin);
        bar.barInsets = Insets{30, 27, 0, 4};
        bar.backgroundInsets = Insets{12, 27, 15, 4};
        bar.SetRect(RECT{470, 555, 970, 575});
        bar.progress = 0.62f;
        for (CKVBaseControl* control : {static_cast<CKVBaseControl*>(&background), static_cast<CKVBaseControl*>(&title),
                                        static_cast<CKVBaseControl*>(&status), static_cast<CKVBaseControl*>(&version),
                                        static_cast<CKVBaseControl*>(&line), static_cast<CKVBaseControl*>(&minimize),
                                        static_cast<CKVBaseControl*>(&close), static_cast<CKVBaseControl*>(&reload),
                                        static_cast<CKVBaseControl*>(&repair), static_cast<CKVBaseControl*>(&bar)})
            AddControl(control);
    }

    CKVImage background;
    CKVLabel title, status, version, line;
    CKVButton minimize, close, reload, repair;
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
