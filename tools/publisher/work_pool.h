// A few threads working through numbered jobs, lowest number first, while the caller takes the
// results in order: the work spreads over the cores and what is written from it stays in one order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkPool {
public:
    // `job` must not throw; one that does counts as finished.
    WorkPool(size_t count, unsigned threads, std::function<void(size_t)> job);
    ~WorkPool();  // lets each thread end its job in hand, then joins
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Waits at most `wait` for job `index`; true once it has finished.
    bool WaitFor(size_t index, std::chrono::milliseconds wait);
    // No job starts after this.
    void Stop() { stop_ = true; }

    // The machine's processors, at least one.
    static unsigned Cores();

private:
    void Run();

    std::function<void(size_t)> job_;
    size_t count_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<bool> done_;
    std::vector<std::thread> threads_;
};
