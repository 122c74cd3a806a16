#include "update/core/digest_thread.h"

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

void DigestThread::WaitIdle(std::unique_lock<std::mutex>& hold) {
    changed_.wait(hold, [&] { return queue_.empty() && !busy_; });
}

void DigestThread::Begin() {
    std::unique_lock<std::mutex> hold(lock_);
    WaitIdle(hold);
    hash_ = std::make_unique<Sha256>();
}

void DigestThread::Add(const void* bytes, size_t count) {
    if (!thread_.joinable()) return hash_->Update(bytes, count);
    std::string piece(static_cast<const char*>(bytes), count);
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return queued_ < kQueueBytes; });
        queued_ += count;
        queue_.push_back(std::move(piece));
    }
    changed_.notify_all();
}

std::string DigestThread::Finish() {
    std::unique_lock<std::mutex> hold(lock_);
    WaitIdle(hold);
    return hash_->HexDigest();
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
        const std::string piece = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        hold.unlock();
        hash_->Update(piece.data(), piece.size());
        hold.lock();
        busy_ = false;
        queued_ -= piece.size();
        changed_.notify_all();
    }
}
