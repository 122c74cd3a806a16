// The application's downloads: queued with its callback, which routes them by their tags.
#include "app/global_module.h"
#include "net/download_tags.h"
#include "update/update_driver.h"

void CGlobalModule::Queue(DownloadTask& task) {
    if (!downloader) return;
    if (!downloader->Started()) downloader->Start();
    task.callback = downloadCallback;
    task.context = this;
    downloader->AddTask(task);
}

int OnDownloadEvent(DownloadTask* task, int event, int a, int b) {
    const bool reportStart = task->tag == DT_INSTALL_REPORT || task->tag == DT_UNINSTALL_REPORT;
    if (reportStart) {
        // Answered or not, the report is the whole work of its start.
        if (event == DL_EVENT_FINISHED) App().RunOnUi([] { App().ExitLauncher(); });
        return 0;
    }
    if (task->tag == DT_ACTIVE_REPORT || task->tag == DT_THIRD_INSTALL_REPORT) return 0;
    return OnUpdateDownloadEvent(task, event, a, b);
}
