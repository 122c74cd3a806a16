// The launcher's settings for one start: read from Ferry.ini, the command line and the build when the
// application object is made (the window ones are filled in by the start-up), read-only afterwards.
#pragma once

#include <windows.h>

#include <ctime>
#include <string>

struct LauncherSettings {
    HINSTANCE instance = nullptr;
    int showCommand = 0;
    wchar_t title[100] = {};
    wchar_t windowClass[100] = {};
    std::wstring commandLine;
    std::tm startTime{};  // the local time this start began at
    std::wstring refer;
    std::wstring uid;
    int topMost = 0;
    int autoRun = 0;
    int runCount = 0;
    std::wstring loginUrl;
    std::wstring gamePageUrl;
    std::wstring versionCheckUrl;
    std::wstring versionDownloadUrl;
    std::wstring payServer;
    std::wstring payUser;
    std::wstring baseDir;  // the program folder, "/" separated, with a trailing "/"
};
