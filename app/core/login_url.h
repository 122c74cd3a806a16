// The login page address.
#pragma once

#include <ctime>
#include <string>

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
