// Start-up: the entry point's work, run-mode selection, and the message loop.
#pragma once

#include <windows.h>

// What wWinMain does: COM and OLE, the window class, RunLauncher, and the matching shutdown.
int LauncherMain(HINSTANCE instance, int showCommand);

// Chooses the run mode from the application object's command line, creates and shows the forms for
// it, and runs the message loop; returns the loop's exit code.
int RunLauncher();
// The background and login windows, shown off-screen; the login window brings them into view.
void ShowLauncherForms();

// The one window class that every launcher window uses.
void RegisterWindowClass();

// The class window procedure: routes each message to the form that owns the window.
LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs until WM_QUIT and returns its wParam.
int RunMessageLoop();
