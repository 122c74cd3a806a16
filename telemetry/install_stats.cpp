/*
 * Builds the statistics reports and hands each one to the send callback given in Setup.
 * LoadInstallInfo fills the public fields once per process. The installation's GUID and install
 * time are read from the ini file, or made and written there on first use. Every counting report
 * calls LoadInstallInfo first, copies those fields through Counting into a CountingReport, and
 * picks its event code from them. Setup must come before any report, since every path reads
 * setup_.
 */
#include "telemetry/install_stats.h"

#include <algorithm>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/profile.h"
#include "base/strings.h"
#include "telemetry/core/report_urls.h"
#include "telemetry/machine_id.h"
#include "telemetry/netbar.h"
#include "net/download_tags.h"

namespace {

// Copies the fields LoadInstallInfo fills, so it must run after that call; otherwise the GUID and
// machine identifier go out empty.
CountingReport Counting(const InstallStats& stats, const StatsSetup& setup, int ext1) {
    CountingReport report;
    report.ext1 = ext1;
    report.refer = setup.refer;
    report.uid = setup.uid;
    report.guid = stats.installGuid;
    report.machineId = stats.machineId;
    report.netbar = stats.netbar;
    return report;
}

}  // namespace

void InstallStats::Send(const std::wstring& url, int tag, const wchar_t* fileName) const {
    // With no send callback the report is dropped without notice.
    if (setup_.send) setup_.send(url, tag, fileName);
}

void InstallStats::LoadInstallInfo() {
    if (loaded) return;
    // Set before the reads, so a later call returns at once even if some read came back empty.
    loaded = true;
    installGuid = ReadIniString(L"Install", L"GUID", L"");
    if (installGuid.empty()) {
        installGuid = NewGuidText();
        // Strips every dash from the new GUID text before it is stored, so the same undashed value
        // is read back on later runs.
        installGuid.erase(std::remove(installGuid.begin(), installGuid.end(), L'-'), installGuid.end());
        WriteIniString(L"Install", L"GUID", installGuid);
    }
    installTime = ReadIniString(L"Install", L"InstallTime", L"");
    if (installTime.empty()) {
        // Taken from this start's time, so on the first run the install day equals today.
        installTime = FormatLocalTime(setup_.startTime, L"%Y-%m-%d %H:%M:%S");
        WriteIniString(L"Install", L"InstallTime", installTime);
    }
    installType = ReadIniInt(L"Install", L"InstallType", 0);
    autorun = setup_.commandLine.find(L"/autorun") != std::wstring::npos;
    // DetectNetbar gives -1 for no match, so any product code, 0 included, marks the machine as a
    // netbar.
    netbar = DetectNetbar() >= 0;
    // Only filled when empty, so a value already set on the object is kept.
    if (machineId.empty()) machineId = GetMachineId();
}

void InstallStats::ReportInstall() {
    LoadInstallInfo();
    // An install type of 1 in the ini file reports event 3; any other value, 0 included, reports
    // 2.
    Send(CountingUrl(StatsHost(), Counting(*this, setup_, installType == 1 ? 3 : 2)), DT_INSTALL_REPORT,
         L"InstallStat.tmp");
}

void InstallStats::ReportActive() {
    if (activeSent) return;
    LoadInstallInfo();
    // Set before sending, so a failed send is never retried in this process.
    activeSent = true;
    // A command line holding "/autorun" reports event 4; otherwise 5.
    Send(CountingUrl(StatsHost(), Counting(*this, setup_, autorun ? 4 : 5)), DT_ACTIVE_REPORT, L"ActiveStat.tmp");
}

void InstallStats::ReportUninstall() {
    LoadInstallInfo();
    // Uses this start's date, so UninstallUrl compares the install time's day with the day this
    // process started.
    const std::wstring today = FormatLocalTime(setup_.startTime, L"%Y-%m-%d");
    Send(UninstallUrl(StatsHost(), Counting(*this, setup_, 6), installTime, today), DT_UNINSTALL_REPORT,
         L"UninstallStat.tmp");
}

void InstallStats::ReportThirdInstall(const std::string& loginAccount, const std::wstring& serverId,
                                      const std::wstring& platform, int platformCode) {
    SocialLoginReport report;
    // The account arrives in the ANSI code page and is widened before the URL is built; this
    // report reads no install info.
    ToWide(loginAccount.c_str(), report.account);
    report.serverId = serverId;
    report.refer = setup_.refer;
    report.uid = setup_.uid;
    report.platform = platform;
    report.platformCode = platformCode;
    Send(PixelUrl(PixelHost(), report), DT_THIRD_INSTALL_REPORT, L"ThirdInstallStat.tmp");
}
