// What the login window spends on the update's progress messages, which can come for every received
// chunk: a stream of progress messages (the line rebuilt at most every 60 ms, the bar in 0.01 steps)
// against the same number of status messages, each of which redraws the line.
// Usage: progress_bench [MESSAGES]   (default 20000)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/global_module.h"
#include "app/launcher.h"
#include "forms/messages.h"

namespace {

void Pump(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    MSG message;
    while (GetTickCount64() < end) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(b.QuadPart - a.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int count = argc > 1 ? _wtoi(argv[1]) : 20000;
    CGlobalModule app;
    app.settings.instance = GetModuleHandleW(nullptr);
    wcscpy(app.settings.title, L"Kivo游戏微端");
    wcscpy(app.settings.windowClass, L"KivoFerryBench");
    RegisterWindowClass();
    ShowLauncherForms();
    Pump(1500);  // the page fails to load and the window comes into view
    const HWND login = app.formLogin.GetHwnd();
    CFormLogin& form = app.formLogin;

    int textChanges = 0, barChanges = 0;
    std::wstring lastText = form.progressLabel.GetText();
    float lastBar = form.progressBar.progress;
    LARGE_INTEGER start, middle, end;
    QueryPerformanceCounter(&start);
    for (int i = 1; i <= count; ++i) {
        app.ShowUpdateProgress(float(i) / float(count), 1234.5f);
        if (form.progressLabel.GetText() != lastText) ++textChanges, lastText = form.progressLabel.GetText();
        if (form.progressBar.progress != lastBar) ++barChanges, lastBar = form.progressBar.progress;
    }
    QueryPerformanceCounter(&middle);
    const int statusCount = count / 10;  // each one paints: a tenth is plenty
    for (int i = 1; i <= statusCount; ++i)
        app.ShowUpdateStatus(L"data/pak.bin", 1234.5f);
    QueryPerformanceCounter(&end);
    const double progress = Seconds(start, middle), status = Seconds(middle, end);
    std::printf("progress messages: %d in %.3f s, %.1f us each; line rebuilt %d times, bar moved %d times\n", count,
                progress, progress * 1e6 / count, textChanges, barChanges);
    std::printf("status messages (line always rebuilt and painted): %d in %.3f s, %.1f us each\n", statusCount,
                status, status * 1e6 / statusCount);
    std::printf("ratio per message, status / progress: %.0f\n", (status / statusCount) / (progress / count));
    DestroyWindow(login);
    return 0;
}
