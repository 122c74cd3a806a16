/*
 * Reads the start's switches as plain substrings of the command line. SelectRunMode tests setup,
 * then uninstall, then show-desktop, so a line holding both "/setupsucc" and "/ShowDeskTop" is a
 * setup report.
 */
#include "app/core/run_mode.h"

bool IsSetupSuccessRun(const std::wstring& commandLine) {
    return commandLine.find(L"/setupsucc") != std::wstring::npos;
}

bool IsShowDesktopRun(const std::wstring& commandLine) {
    return commandLine.find(L"/ShowDeskTop") != std::wstring::npos;
}

bool IsUninstallRun(const std::wstring& commandLine) {
    return commandLine.find(L"/uninstallsucc") != std::wstring::npos;
}

RunMode SelectRunMode(const std::wstring& commandLine) {
    if (IsSetupSuccessRun(commandLine)) return RunMode::SetupReport;
    if (IsUninstallRun(commandLine)) return RunMode::UninstallReport;
    if (IsShowDesktopRun(commandLine)) return RunMode::ShowDesktop;
    return RunMode::Normal;
}

// An uninstall-report start still counts, since only the setup and show-desktop switches are
// excluded.
bool CountsAsRun(const std::wstring& commandLine) {
    return !IsSetupSuccessRun(commandLine) && !IsShowDesktopRun(commandLine);
}
