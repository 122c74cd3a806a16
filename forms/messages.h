// The application messages that the windows and other processes post to the launcher's windows. (The
// update's workers reach the windows through the UI task road instead, base/ui_tasks.h.)
#pragma once

#include <windows.h>

constexpr UINT UM_SHOW_GAME_FORM = WM_USER + 200;  // 1224, accepted from any process
constexpr UINT UM_TRAY_NOTIFY = WM_USER + 204;     // 1228
constexpr UINT UM_CONFIRM_EXIT = WM_USER + 206;    // 1230, accepted from any process
constexpr UINT UM_SHOW_THIRD_LOGIN = WM_USER + 207;
constexpr UINT UM_CLOSE_THIRD_LOGIN = WM_USER + 208;
constexpr UINT UM_THIRD_LOGIN_RESULT = WM_USER + 209;
