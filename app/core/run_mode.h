// How the command line picks what this start does.
#pragma once

#include <string>

enum class RunMode {
    SetupReport,      // "/setupsucc": send the install report, show nothing
    UninstallReport,  // "/uninstallsucc": send the uninstall report, show nothing
    ShowDesktop,      // "/ShowDeskTop": toggle the desktop and end
    Normal,
};

// Each switch is a case-sensitive substring of the whole command line, program path included; the
// first switch in the order above that matches decides.
RunMode SelectRunMode(const std::wstring& commandLine);

bool IsSetupSuccessRun(const std::wstring& commandLine);
bool IsShowDesktopRun(const std::wstring& commandLine);
bool IsUninstallRun(const std::wstring& commandLine);

// Post-setup and show-desktop starts are not counted as runs.
bool CountsAsRun(const std::wstring& commandLine);
