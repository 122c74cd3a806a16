#include "telemetry/install_stats.h"

#include "app/global_module.h"
#include "app/messages.h"

namespace {

// Until reports travel through the downloader, a report request ends at once.
void ReportRequestEnded() { PostMessageW(App().formLogin.GetHwnd(), UM_EXIT_LAUNCHER, 0, 0); }

}  // namespace

void InstallStats::ReportInstall() { ReportRequestEnded(); }

void InstallStats::ReportUninstall() { ReportRequestEnded(); }

void InstallStats::ReportActive() { activeSent_ = true; }
