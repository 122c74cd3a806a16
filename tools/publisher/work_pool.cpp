/*
 * Runs numbered jobs on a few threads that claim indices from one atomic counter, so jobs start
 * lowest first. Each job is marked done under a mutex that WaitFor watches for a single index.
 */
#include "tools/publisher/work_pool.h"

#include <algorithm>

WorkPool::WorkPool(size_t count, unsigned threads, std::function<void(size_t)> job)
    : job_(std::move(job)), count_(count), done_(count, false) {
    // For example, 8 threads for 3 jobs start 3 workers. With 0 jobs, one worker still starts and
    // finds nothing to claim.
    const size_t workers = std::min<size_t>(std::max(threads, 1u), std::max<size_t>(count, 1));
    for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Run(); });
}

WorkPool::~WorkPool() {
    Stop();
    for (auto& thread : threads_) thread.join();
}

void WorkPool::Run() {
    for (size_t index = next_++; index < count_ && !stop_; index = next_++) {
        try {
            job_(index);
        } catch (...) {  // nothing may leave a thread's entry; the job reports its own failures
        }
        // done_ is a vector<bool>, whose bits share words, so each access holds the mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        done_[index] = true;
        finished_.notify_all();
    }
}

bool WorkPool::WaitFor(size_t index, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, wait, [&] { return done_[index]; });
}

unsigned WorkPool::Cores() { return std::max(std::thread::hardware_concurrency(), 1u); }
