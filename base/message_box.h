// Every message box the launcher shows goes through here, so that tests can answer them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

using MessageBoxHandler =
    std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)>;

// MessageBoxW unless a handler is installed; returns the button pressed (IDOK, IDYES, ...).
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

// Installs `handler` (an empty one restores the real dialog); returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
