/*
 * Keeps a process-wide registry of CThreadHolder objects and runs each holder's routine on a
 * thread made by _beginthreadex, with the holder itself as the thread argument. A holder registers
 * when it is constructed. An ordinary holder leaves the registry in its destructor, after it sets
 * `stop` and waits for the thread. A holder with `selfDelete` set leaves from its own thread, once
 * the routine returns.
 */
#include "net/thread_holder.h"

#include <process.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/core/edge_guard.h"

namespace {

// Never destroyed: holders may outlive static destruction order.
struct Registry {
    std::mutex lock;
    std::vector<CThreadHolder*> holders;
};

Registry& Holders() {
    static Registry* registry = new Registry;
    return *registry;
}

void Register(CThreadHolder* holder) {
    Registry& registry = Holders();
    std::lock_guard<std::mutex> hold(registry.lock);
    // Registering the same holder twice leaves a single entry.
    if (std::find(registry.holders.begin(), registry.holders.end(), holder) == registry.holders.end())
        registry.holders.push_back(holder);
}

void Unregister(CThreadHolder* holder) {
    Registry& registry = Holders();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.holders.erase(std::remove(registry.holders.begin(), registry.holders.end(), holder),
                           registry.holders.end());
}

}  // namespace

size_t LiveThreadHolders() {
    Registry& registry = Holders();
    std::lock_guard<std::mutex> hold(registry.lock);
    return registry.holders.size();
}

CThreadHolder::CThreadHolder() { Register(this); }

CThreadHolder::~CThreadHolder() {
    stop = 1;
    if (thread) {
        WaitForSingleObject(thread.get(), INFINITE);
        thread.reset();
    }
    if (!selfDelete) Unregister(this);
}

bool CThreadHolder::Start(Routine routineToRun, void* routineParameter) {
    routine = routineToRun;
    parameter = routineParameter;
    stop = 0;
    // The thread receives `this`, so the holder must outlive the thread; the destructor's
    // unbounded wait keeps that true for ordinary holders.
    thread.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CThreadHolder::Trampoline, this, 0, nullptr)));
    return static_cast<bool>(thread);
}

unsigned __stdcall CThreadHolder::Trampoline(void* argument) {
    auto* holder = static_cast<CThreadHolder*>(argument);
    if (!holder) return 0;
    // The routine's result becomes the thread's exit code; the call is wrapped by CatchAtEdge,
    // with ~0u passed as its fallback value.
    const unsigned result = CatchAtEdge(~0u, [holder] { return holder->routine(holder->parameter); });
    // A self-deleting holder leaves the registry here, because its destructor skips Unregister.
    if (holder->selfDelete) Unregister(holder);
    return result;
}
