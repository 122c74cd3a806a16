// Background HTTP downloads: a queue of tasks served by a small pool of worker threads.
#pragma once

#include <windows.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

#include "base/unique_handle.h"
#include "net/download_task.h"
#include "net/thread_holder.h"

class HTTPDownloader;

// One worker thread: takes tasks from its pool and serves them one at a time.
class DownloadWorker {
public:
    explicit DownloadWorker(HTTPDownloader* pool);
    ~DownloadWorker();
    DownloadWorker(const DownloadWorker&) = delete;
    DownloadWorker& operator=(const DownloadWorker&) = delete;

    bool Launch();
    void Run();
    // One attempt at the task's current URL; a DownloadResult.
    int Download(DownloadTask& task);

    CThreadHolder holder;
    UniqueEvent wakeEvent;
    bool idle = false;  // found no task and waits for its event; under the pool's queue lock

    // The worker holds the request of the attempt in flight, while one is: closing it ends a read or a
    // send that waits on a silent server. Stop does, after setting the stop flag.
    void PublishRequest(UniqueInternet request);
    // Takes the request back at the end of its attempt; empty when Stop has closed it already.
    UniqueInternet WithdrawRequest();
    void CloseRequestForStop();

private:
    void ServeTask(DownloadTask& task);
    bool PauseBetweenAttempts();
    int ReceiveBody(DownloadTask& task, void* request, DWORD contentLength, uint64_t offset);
    bool Stopping() const { return holder.Stopping(); }

    HTTPDownloader* pool_;
    std::mutex requestLock_;
    UniqueInternet request_;  // under requestLock_
    char buffer_[10240];
};

class HTTPDownloader {
public:
    explicit HTTPDownloader(int workerCount = 2);
    // Stops the workers; tasks still queued are freed unserved.
    ~HTTPDownloader();
    HTTPDownloader(const HTTPDownloader&) = delete;
    HTTPDownloader& operator=(const HTTPDownloader&) = delete;

    // Starts the workers unless they run; false when no thread could be made (tasks stay queued).
    bool Start();
    // Ends every worker: each sees its stop flag within moments or is terminated after 5 s.
    void Stop();
    // Queues the downloader's own copy of `task` and wakes a worker that waits for one; returns 1.
    int AddTask(const DownloadTask& task);

    bool Started() const { return started_; }
    size_t WorkerCount() const { return workers_.size(); }

    // What the workers are doing, for tests that wait for a moment rather than a time:
    // no task queued and none being served (a callback that queues another keeps the pool busy).
    bool Idle();
    // Workers that found no task (and wait for one, or are about to); pauses between two attempts begun
    // so far; workers Stop had to end by force.
    int WaitingWorkers();
    int PausesBegun() const { return pauses_; }
    int ForcedStops() const { return forcedStops_; }

    // The oldest queued task, or none; a task taken counts as served until TaskDone. A `taker` that
    // finds none is woken by the next AddTask.
    std::unique_ptr<DownloadTask> TakeTask(DownloadWorker* taker = nullptr);
    void TaskDone();

private:
    friend class DownloadWorker;

    std::list<std::unique_ptr<DownloadTask>> queue_;
    std::mutex queueLock_;
    int serving_ = 0;  // under queueLock_
    std::atomic<int> pauses_{0};
    std::atomic<int> forcedStops_{0};
    std::atomic<bool> started_{false};
    int workerCount_;
    std::list<std::unique_ptr<DownloadWorker>> workers_;  // changed under queueLock_
};
