// A thread with a stop flag: starts a routine on a thread of its own and ends the thread.
#pragma once

#include <windows.h>

#include <atomic>

#include "base/unique_handle.h"

class CThreadHolder {
public:
    using Routine = unsigned (*)(void* parameter);

    CThreadHolder();
    CThreadHolder(const CThreadHolder&) = delete;
    CThreadHolder& operator=(const CThreadHolder&) = delete;
    // Sets the stop flag and waits for the thread without a time limit.
    virtual ~CThreadHolder();

    // Clears the stop flag and starts `routine(parameter)` on a new thread; false when none could be made.
    bool Start(Routine routine, void* parameter);

    bool Stopping() const { return stop.load() != 0; }

    UniqueKernelHandle thread;
    std::atomic<LONG> stop{1};
    Routine routine = nullptr;
    void* parameter = nullptr;
    bool selfDelete = false;

private:
    static unsigned __stdcall Trampoline(void* holder);
};

// How many holders are alive in the process (they register themselves).
size_t LiveThreadHolders();
