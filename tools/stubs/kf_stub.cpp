// Stands in for a program the launcher starts (the game client "zu.exe", the upgrader, the icon
// animation program): appends its full command line, in UTF-8, to "<its own path>.log". While a file
// "<its own path>.stay" exists it keeps running (at most two minutes), so that tests can find it running.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring line = std::wstring(GetCommandLineW()) + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], size, nullptr, nullptr);
    HANDLE log = CreateFileW((std::wstring(self) + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, 0, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(log, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        CloseHandle(log);
    }
    const std::wstring stay = std::wstring(self) + L".stay";
    for (int i = 0; i < 2400 && GetFileAttributesW(stay.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    return 0;
}
