// Records what a download callback hears, per task tag, for tests of the downloader.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/download_task.h"

class DownloadRecorder {
public:
    struct Heard {
        std::vector<int> events;  // DL_EVENT_* in order
        long long progressBytes = 0;
        int contentLength = -1;  // `a` of the progress events
        int result = 1;          // `a` of DL_EVENT_FINISHED; 1 until then
        int retries = -1;        // the queued copy's retries
        std::wstring savePath;   // as the callback saw it at the end
        std::wstring url;        // the last attempt's URL
        std::string memoryBody;
        int startedOrder = -1;   // place among all events this recorder heard
        int finishedOrder = -1;
    };

    // The callback for tasks whose context is a DownloadRecorder.
    static int Callback(DownloadTask* task, int event, int a, int b);

    // A task with this recorder as its callback and context.
    DownloadTask Task(int tag, const std::wstring& url, const std::wstring& savePath);

    // Waits until the task with `tag` has finished; false only when it never does.
    bool WaitFinished(int tag);
    // Waits until the task with `tag` has heard at least one event of `event`; false only when it never does.
    bool WaitFor(int tag, int event);
    Heard Of(int tag);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, Heard> heard_;
    int order_ = 0;
};
