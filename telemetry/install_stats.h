// Install, active and uninstall reports to the statistics service.
#pragma once

class InstallStats {
public:
    // Each queues its report; when the request ends, successful or not, the launcher is told to exit.
    void ReportInstall();
    void ReportUninstall();
    // The first page of this run has loaded; sent once per run.
    void ReportActive();

private:
    bool activeSent_ = false;
};
