#include "app/global_module.h"
#include "app/launcher.h"

LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows can outlive the application object that made them (a test's, at its end).
    if (!HasApp()) return DefWindowProcW(window, message, wParam, lParam);
    CGlobalModule& app = App();
    if (window == app.formBack.Window()) return app.formBack.WindowProc(message, wParam, lParam);
    if (window == app.formLogin.Window()) return app.formLogin.WindowProc(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunMessageLoop() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) continue;
        if (got == 0) break;
        if (!App().PreTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
