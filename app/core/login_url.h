// The login page address and the launcher's own version.
#pragma once

#include <ctime>
#include <string>

// The launcher's version as the servers compare it (dots removed from "3.0.0.0").
constexpr int kLauncherVersion = 3000;

struct LoginUrlInputs {
    std::wstring webHost;  // the platform's web host, "host" or "host:port"
    std::wstring refer;
    std::wstring uid;
    std::wstring installTime;  // "%Y-%m-%d %H:%M:%S" as stored in Ferry.ini
    int runCount = 0;
    std::tm now{};  // local time of this start
};

// The login page URL with its full query, as the operator's page expects it.
std::wstring BuildLoginUrl(const LoginUrlInputs& in);

// Local time as text in a strftime-style format.
std::wstring FormatLocalTime(const std::tm& time, const wchar_t* format);
