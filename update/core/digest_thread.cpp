#include "update/core/digest_thread.h"

#include <exception>
#include <system_error>
#include <utility>

DigestThread::DigestThread() : hash_(std::make_unique<Sha256>()) {
    try {
        thread_ = std::thread(&DigestThread::Run, this);
    } catch (const std::system_error&) {
    }
}

DigestThread::~DigestThread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DigestThread::Add(const void* bytes, size_t count) {
    Push({Item::kPiece, std::string(static_cast<const char*>(bytes), count), nullptr});
}

void DigestThread::Finish(Commit commit) { Push({Item::kFinish, std::string(), std::move(commit)}); }

void DigestThread::Drop() { Push({Item::kDrop, std::string(), nullptr}); }

void DigestThread::Pass(std::string hexDigest, Commit commit) { Push({Item::kPass, std::move(hexDigest), std::move(commit)}); }

Failure DigestThread::Failed() {
    std::lock_guard<std::mutex> hold(lock_);
    return failure_;
}

Failure DigestThread::Drain() {
    std::unique_lock<std::mutex> hold(lock_);
    waiting_ = true;
    changed_.wait(hold, [&] { return (queue_.empty() && !busy_) || !thread_.joinable(); });
    waiting_ = false;
    return failure_;
}

void DigestThread::Push(Item item) {
    if (!thread_.joinable()) return Handle(item);
    std::unique_lock<std::mutex> hold(lock_);
    // With nothing ahead of it, a passed digest is committed here: no hand-over, and the order holds.
    if (item.kind == Item::kPass && queue_.empty() && !busy_) {
        hold.unlock();
        return Handle(item);
    }
    // A full queue is let drain by half before the caller goes on, so the two threads do not wake each
    // other for every piece.
    if (queued_ >= kQueueBytes) {
        waiting_ = true;
        changed_.wait(hold, [&] { return queued_ <= kQueueBytes / 2; });
        waiting_ = false;
    }
    const bool wake = queue_.empty() && !busy_;
    queued_ += item.bytes.size();
    queue_.push_back(std::move(item));
    hold.unlock();
    if (wake) changed_.notify_all();
}

void DigestThread::Handle(Item& item) {
    switch (item.kind) {
    case Item::kPiece:
        hash_->Update(item.bytes.data(), item.bytes.size());
        return;
    case Item::kFinish:
        RunCommit(item.commit, hash_->HexDigest());
        break;
    case Item::kPass:
        return RunCommit(item.commit, item.bytes);
    case Item::kDrop:
        break;
    }
    hash_ = std::make_unique<Sha256>();
}

void DigestThread::RunCommit(const Commit& commit, const std::string& hexDigest) {
    const Failure failure = commit(hexDigest);
    std::lock_guard<std::mutex> hold(lock_);
    if (failure.Failed() && !failure_.Failed()) failure_ = failure;
}

void DigestThread::Run() {
    // Nothing below throws but taking the lock, which the waiting caller could not outlive either.
    try {
        Loop();
    } catch (...) {
    }
}

void DigestThread::Loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        hold.unlock();
        Failure failure;
        try {
            Handle(item);
        } catch (const std::exception&) {
            failure = Fail(L"staging: out of memory", L"解压文件失败");
        }
        hold.lock();
        if (failure.Failed() && !failure_.Failed()) failure_ = failure;
        busy_ = false;
        queued_ -= item.bytes.size();
        // The caller sleeps only when the queue is full or it waits for the end.
        if (waiting_ && (queued_ <= kQueueBytes / 2 || queue_.empty())) changed_.notify_all();
    }
}
