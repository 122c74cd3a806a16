// The application messages that forms, worker threads and other processes post to the launcher's windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

constexpr UINT UM_SHOW_GAME_FORM = WM_USER + 200;  // 1224, accepted from any process
constexpr UINT UM_EXIT_LAUNCHER = WM_USER + 201;   // 1225
constexpr UINT UM_TRAY_NOTIFY = WM_USER + 204;     // 1228
constexpr UINT UM_CONFIRM_EXIT = WM_USER + 206;    // 1230, accepted from any process
constexpr UINT UM_SHOW_THIRD_LOGIN = WM_USER + 207;
constexpr UINT UM_CLOSE_THIRD_LOGIN = WM_USER + 208;
constexpr UINT UM_THIRD_LOGIN_RESULT = WM_USER + 209;
constexpr UINT UM_GAME_STARTED = WM_USER + 210;
constexpr UINT UM_UPDATE_PROGRESS = WM_USER + 211;
constexpr UINT UM_UPDATE_STATUS = WM_USER + 212;

// Progress and rates travel as the bit patterns of 32-bit floats in wParam and lParam.
inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FloatFromBits(uintptr_t parameter) {
    const uint32_t bits = static_cast<uint32_t>(parameter);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
