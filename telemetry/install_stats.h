// The statistics reports: install, active, uninstall and social-account login, each one GET request
// whose reply lands in a file of the temporary folder.
#pragma once

#include <string>

class InstallStats {
public:
    // The installation's GUID and time (made and kept in Ferry.ini on first use), its install type,
    // whether this start is at logon, whether the machine is in a netbar, and the machine identifier.
    // Once per process.
    void LoadInstallInfo();
    // Each queues its report; when the install or uninstall request ends, successful or not, the
    // launcher is told to exit.
    void ReportInstall();
    // The first page of this run has loaded; sent once per process.
    void ReportActive();
    void ReportUninstall();
    // A login through another platform's account; `loginAccount` is in the ANSI code page.
    void ReportThirdInstall(const std::string& loginAccount, const std::wstring& serverId,
                            const std::wstring& platform, int platformCode);

    bool loaded = false;
    std::wstring installGuid;
    bool netbar = false;
    bool autorun = false;
    std::wstring machineId;
    std::wstring installTime;
    std::wstring channel = L"wd";
    int installType = 0;
    bool activeSent = false;
};
