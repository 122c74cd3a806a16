// winctl wait CLASS [SECONDS]   wait until a visible window of CLASS is on the screen
// winctl close CLASS            post WM_CLOSE to every top-level window of CLASS
// winctl post CLASS MESSAGE [WPARAM [LPARAM]]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
    const wchar_t* className;
    std::vector<HWND> found;
};

// Called by EnumWindows for each top-level window. Returning TRUE keeps the enumeration going, so
// every match is collected.
BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    if (wcscmp(name, search->className) == 0) search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> WindowsOfClass(const wchar_t* className) {
    Search search{className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool OnScreen(HWND window) {
    RECT frame, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, overlap;
    // Visible and at least partly inside the primary screen's rectangle; a window placed entirely
    // off-screen does not count.
    return IsWindowVisible(window) && GetWindowRect(window, &frame) && IntersectRect(&overlap, &frame, &screen);
}

int Wait(const wchar_t* className, double seconds) {
    // The do-while makes at least one pass even for 0 seconds. A value of 2.5 seconds sets a
    // deadline 2500 ms ahead, polled every 50 ms.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    do {
        for (HWND window : WindowsOfClass(className))
            if (OnScreen(window)) return 0;
        Sleep(50);
    } while (GetTickCount64() < deadline);
    fwprintf(stderr, L"no window of class %ls came into view\n", className);
    return 1;
}

int Post(const wchar_t* className, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::vector<HWND> windows = WindowsOfClass(className);
    for (HWND window : windows) PostMessageW(window, message, wParam, lParam);
    // PostMessageW does not wait for the window to handle the message. The exit code is 1 only
    // when no window of the class exists.
    return windows.empty() ? 1 : 0;
}

}  // namespace

// Exit codes are 0 for done, 1 for nothing found and 2 for bad usage. MESSAGE, WPARAM and LPARAM
// are decimal, and text that is not a number reads as 0.
int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argv[1];
    if (command == L"wait" && argc >= 3) return Wait(argv[2], argc >= 4 ? _wtof(argv[3]) : 10.0);
    if (command == L"close" && argc == 3) return Post(argv[2], WM_CLOSE, 0, 0);
    if (command == L"post" && argc >= 4)
        return Post(argv[2], static_cast<UINT>(_wtoi(argv[3])), argc >= 5 ? _wtoi(argv[4]) : 0,
                    argc >= 6 ? _wtoi(argv[5]) : 0);
    fwprintf(stderr, L"usage: winctl wait CLASS [SECONDS] | close CLASS | post CLASS MESSAGE [WPARAM [LPARAM]]\n");
    return 2;
}
