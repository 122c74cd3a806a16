/*
 * Gathers, for each task tag, what a download callback heard. Task points a task's callback at
 * Callback and its context at this recorder. Callback runs on the downloader's threads, records
 * the event under lock_ and wakes every waiter. WaitFor and Of read the same map under the same
 * lock. heard_[tag] creates an empty entry for a tag not heard yet, so Of on such a tag returns a
 * default Heard.
 */
#include "tests/win/download_recorder.h"

#include "tests/win/test_support.h"

#include <algorithm>
#include <chrono>

int DownloadRecorder::Callback(DownloadTask* task, int event, int a, int b) {
    auto* self = static_cast<DownloadRecorder*>(task->context);
    std::lock_guard<std::mutex> hold(self->lock_);
    Heard& heard = self->heard_[task->tag];
    heard.events.push_back(event);
    heard.retries = task->retries;
    heard.url = task->url;
    heard.savePath = task->savePath;
    // order_ is one counter for every task's starts and finishes, so orders compare across tasks.
    if (event == DL_EVENT_STARTED) heard.startedOrder = self->order_++;
    if (event == DL_EVENT_PROGRESS) {
        heard.progressBytes += b;
        heard.contentLength = a;
    }
    if (event == DL_EVENT_FINISHED) {
        heard.result = a;
        heard.memoryBody = task->memoryBody;
        heard.finishedOrder = self->order_++;
    }
    self->changed_.notify_all();
    return 0;
}

DownloadTask DownloadRecorder::Task(int tag, const std::wstring& url, const std::wstring& savePath) {
    DownloadTask task;
    task.tag = tag;
    task.url = url;
    task.savePath = savePath;
    task.callback = &DownloadRecorder::Callback;
    task.context = this;
    return task;
}

bool DownloadRecorder::WaitFor(int tag, int event) {
    std::unique_lock<std::mutex> hold(lock_);
    // Gives up after kHangMs and returns false; the predicate is checked first, so an event heard
    // before the wait already counts.
    return changed_.wait_for(hold, std::chrono::milliseconds(kHangMs), [&] {
        const auto& events = heard_[tag].events;
        return std::find(events.begin(), events.end(), event) != events.end();
    });
}

bool DownloadRecorder::WaitFinished(int tag) { return WaitFor(tag, DL_EVENT_FINISHED); }

DownloadRecorder::Heard DownloadRecorder::Of(int tag) {
    std::lock_guard<std::mutex> hold(lock_);
    // A copy taken under the lock, so it stays unchanged while workers keep calling back.
    return heard_[tag];
}
