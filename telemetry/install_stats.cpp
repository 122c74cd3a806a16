#include "telemetry/install_stats.h"

#include <algorithm>

#include "app/build_hosts.h"
#include "app/core/login_url.h"
#include "app/global_module.h"
#include "app/profile.h"
#include "app/strings.h"
#include "telemetry/core/report_urls.h"
#include "telemetry/machine_id.h"
#include "telemetry/netbar.h"
#include "update/download_tags.h"

namespace {

CountingReport Counting(const InstallStats& stats, int ext1) {
    const CGlobalModule& app = App();
    CountingReport report;
    report.ext1 = ext1;
    report.refer = app.refer;
    report.uid = app.uid;
    report.guid = stats.installGuid;
    report.machineId = stats.machineId;
    report.netbar = stats.netbar;
    return report;
}

void Send(const std::wstring& url, int tag, const wchar_t* fileName) { App().DownloadToTemp(url, tag, fileName, {}); }

}  // namespace

void InstallStats::LoadInstallInfo() {
    if (loaded) return;
    loaded = true;
    installGuid = ReadIniString(L"Install", L"GUID", L"");
    if (installGuid.empty()) {
        installGuid = NewGuidText();
        installGuid.erase(std::remove(installGuid.begin(), installGuid.end(), L'-'), installGuid.end());
        WriteIniString(L"Install", L"GUID", installGuid);
    }
    installTime = ReadIniString(L"Install", L"InstallTime", L"");
    if (installTime.empty()) {
        installTime = FormatLocalTime(App().StartTime(), L"%Y-%m-%d %H:%M:%S");
        WriteIniString(L"Install", L"InstallTime", installTime);
    }
    installType = ReadIniInt(L"Install", L"InstallType", 0);
    autorun = App().CommandLine().find(L"/autorun") != std::wstring::npos;
    netbar = DetectNetbar() >= 0;
    if (machineId.empty()) machineId = GetMachineId();
}

void InstallStats::ReportInstall() {
    LoadInstallInfo();
    Send(CountingUrl(StatsHost(), Counting(*this, installType == 1 ? 3 : 2)), DT_INSTALL_REPORT, L"InstallStat.tmp");
}

void InstallStats::ReportActive() {
    if (activeSent) return;
    LoadInstallInfo();
    activeSent = true;
    Send(CountingUrl(StatsHost(), Counting(*this, autorun ? 4 : 5)), DT_ACTIVE_REPORT, L"ActiveStat.tmp");
}

void InstallStats::ReportUninstall() {
    LoadInstallInfo();
    const std::wstring today = FormatLocalTime(App().StartTime(), L"%Y-%m-%d");
    Send(UninstallUrl(StatsHost(), Counting(*this, 6), installTime, today), DT_UNINSTALL_REPORT,
         L"UninstallStat.tmp");
}

void InstallStats::ReportThirdInstall(const std::string& loginAccount, const std::wstring& serverId,
                                      const std::wstring& platform, int platformCode) {
    const CGlobalModule& app = App();
    SocialLoginReport report;
    ToWide(loginAccount.c_str(), report.account);
    report.serverId = serverId;
    report.refer = app.refer;
    report.uid = app.uid;
    report.platform = platform;
    report.platformCode = platformCode;
    Send(PixelUrl(PixelHost(), report), DT_THIRD_INSTALL_REPORT, L"ThirdInstallStat.tmp");
}
