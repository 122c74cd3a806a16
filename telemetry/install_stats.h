// The statistics reports: install, active, uninstall and social-account login, each one GET request
// whose reply lands in a file of the temporary folder.
#pragma once

#include <ctime>
#include <functional>
#include <string>

// What the reports need from the start they belong to.
struct StatsSetup {
    std::wstring refer;
    std::wstring uid;
    std::wstring commandLine;
    std::tm startTime{};
    // Queues one report: its URL, its download tag, and the file of the temporary folder its reply goes to.
    std::function<void(const std::wstring& url, int tag, const wchar_t* fileName)> send;
};

class InstallStats {
public:
    // Given once, before any report.
    void Setup(StatsSetup setup) { setup_ = std::move(setup); }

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

private:
    void Send(const std::wstring& url, int tag, const wchar_t* fileName) const;

    StatsSetup setup_;
};
