// How a failure travels on the update road: what the player is told, exactly as the message has always
// read, and the system's error code behind it, which only the log spells out. Pure: no platform headers.
#pragma once

#include <string>
#include <utility>

struct Failure {
    std::wstring what;       // the message's text; empty: nothing failed
    std::wstring caption;    // the message box's caption; empty: only the log hears of it
    unsigned long code = 0;  // the system's error code (GetLastError, WinINet's), 0 when none is known

    bool Failed() const { return !what.empty(); }
};

inline Failure Fail(std::wstring what, std::wstring caption, unsigned long code = 0) {
    return Failure{std::move(what), std::move(caption), code};
}

// The launcher's usual "<text>,<code>" message (a path and a zlib code, say).
inline Failure FailWithCode(const std::wstring& text, int code, std::wstring caption, unsigned long system = 0) {
    return Failure{text + L"," + std::to_wstring(code), std::move(caption), system};
}
