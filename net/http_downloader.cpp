#include "net/http_downloader.h"

#include "net/core/url_parts.h"
#include "net/download_log.h"
#include "net/download_resume.h"

namespace {

unsigned RunWorker(void* worker) {
    static_cast<DownloadWorker*>(worker)->Run();
    return 0;
}

void Notify(DownloadTask& task, int event, int a, int b) {
    if (task.callback) task.callback(&task, event, a, b);
}

}  // namespace

DownloadWorker::DownloadWorker(HTTPDownloader* pool)
    : wakeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)), pool_(pool) {}

DownloadWorker::~DownloadWorker() = default;

bool DownloadWorker::Launch() { return wakeEvent && holder.Start(&RunWorker, this); }

void DownloadWorker::Run() {
    while (!Stopping()) {
        std::unique_ptr<DownloadTask> task = pool_->TakeTask(this);
        if (task) {
            ServeTask(*task);
            task.reset();
            pool_->TaskDone();
            continue;
        }
        WaitForSingleObject(wakeEvent.get(), 10000);
    }
}

bool DownloadWorker::PauseBetweenAttempts() {
    ++pool_->pauses_;
    for (int i = 0; i < 10; ++i) {
        if (Stopping()) return false;
        Sleep(100);
    }
    return !Stopping();
}

void DownloadWorker::ServeTask(DownloadTask& task) {
    Notify(task, DL_EVENT_STARTED, 0, 0);
    const uint64_t started = GetTickCount64();
    int result = DL_STOPPED;
    bool stopped = Stopping();
    for (int attempt = 0; !stopped && attempt <= task.retries; ++attempt) {
        if (task.urlCount != 0 && !task.urls.empty()) task.url = MirrorForAttempt(task.urls, attempt);
        result = Download(task);
        if (result == DL_OK && task.checkBody && task.callback && task.callback(&task, DL_EVENT_RECEIVED, 0, 0) != 0)
            result = DL_CHECK_FAILED;
        if (result == DL_OK || result == DL_REFUSED) break;
        LogFailedAttempt(task, attempt, result);
        stopped = Stopping() || (attempt < task.retries && !PauseBetweenAttempts());
    }
    LogTaskEnd(task, result, GetTickCount64() - started);
    // The failed target goes before the callback hears of the end, so that a callback which queues the
    // same target again cannot lose the new file to this deletion.
    if (result != DL_OK && !task.savePath.empty() && task.deleteOnFailure) DeleteFileW(task.savePath.c_str());
    if (result == DL_OK) ForgetKeptBody(task);
    if (!stopped && !Stopping()) Notify(task, DL_EVENT_FINISHED, result, 0);
}

HTTPDownloader::HTTPDownloader(int workerCount) : workerCount_(workerCount) {}

HTTPDownloader::~HTTPDownloader() { Stop(); }

bool HTTPDownloader::Start() {
    if (started_) return true;
    for (int i = 0; i < workerCount_; ++i) {
        auto worker = std::make_unique<DownloadWorker>(this);
        if (!worker->Launch()) continue;
        std::lock_guard<std::mutex> hold(queueLock_);
        workers_.push_back(std::move(worker));
    }
    started_ = !workers_.empty();
    return started_;
}

void HTTPDownloader::Stop() {
    // Every worker is told first, so that they wind down together rather than one after another; a
    // worker waiting on the network is woken by the end of its request.
    for (auto& worker : workers_) {
        worker->holder.stop = 1;
        SetEvent(worker->wakeEvent.get());
        worker->CloseRequestForStop();
    }
    for (auto& worker : workers_) {
        UniqueKernelHandle& thread = worker->holder.thread;
        if (WaitForSingleObject(thread.get(), 5000) == WAIT_TIMEOUT) {
            TerminateThread(thread.get(), 0);
            ++forcedStops_;
        }
        thread.reset();
    }
    std::lock_guard<std::mutex> hold(queueLock_);
    workers_.clear();
    started_ = false;
    // A worker ended by force never said it was done.
    serving_ = 0;
}

int HTTPDownloader::AddTask(const DownloadTask& task) {
    auto copy = std::make_unique<DownloadTask>(CopyForQueue(task));
    DownloadWorker* idle = nullptr;
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        queue_.push_back(std::move(copy));
        // A busy worker looks at the queue when its task ends: waking it would cost a burst of thousands
        // of tasks two system calls each, for nothing.
        for (auto& worker : workers_)
            if (worker->idle) {
                worker->idle = false;
                idle = worker.get();
                break;
            }
    }
    if (idle) SetEvent(idle->wakeEvent.get());
    return 1;
}

std::unique_ptr<DownloadTask> HTTPDownloader::TakeTask(DownloadWorker* taker) {
    std::lock_guard<std::mutex> hold(queueLock_);
    if (taker) taker->idle = queue_.empty();
    if (queue_.empty()) return nullptr;
    std::unique_ptr<DownloadTask> task = std::move(queue_.front());
    queue_.pop_front();
    ++serving_;
    return task;
}

void HTTPDownloader::TaskDone() {
    std::lock_guard<std::mutex> hold(queueLock_);
    --serving_;
}

int HTTPDownloader::WaitingWorkers() {
    std::lock_guard<std::mutex> hold(queueLock_);
    int waiting = 0;
    for (const auto& worker : workers_) waiting += worker->idle ? 1 : 0;
    return waiting;
}

bool HTTPDownloader::Idle() {
    std::lock_guard<std::mutex> hold(queueLock_);
    return queue_.empty() && serving_ == 0;
}
