// The one road from any thread to the UI thread: a message-only window that runs the tasks posted to it,
// in order, between the UI thread's other messages. Download workers never touch a window or show a box
// themselves: they post here, and never wait for the player.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

class UiTasks {
public:
    // Made on the UI thread, whose messages run the tasks.
    UiTasks();
    ~UiTasks();
    UiTasks(const UiTasks&) = delete;
    UiTasks& operator=(const UiTasks&) = delete;

    // From a worker: queues `task` and returns at once. On the UI thread: runs it now, as the caller's
    // own step. False (the task dropped) once the road is closed.
    bool Run(std::function<void()> task);
    // On the UI thread only: runs `task` there once `milliseconds` have passed, between other messages.
    // False (the task dropped) once the road is closed or when the system has no timer to give.
    bool RunLater(unsigned milliseconds, std::function<void()> task);
    // Refuses every later task and drops the queued ones; for the end of the process.
    void Close();
    bool OnUiThread() const { return GetCurrentThreadId() == thread_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunQueued();
    void RunTimer(UINT_PTR timer);

    const DWORD thread_;
    HWND window_ = nullptr;
    std::mutex lock_;
    std::deque<std::function<void()>> queue_;  // under lock_
    bool posted_ = false;                      // a run message is on its way; under lock_
    bool closed_ = false;                      // under lock_
    std::map<UINT_PTR, std::function<void()>> later_;  // by timer; UI thread only
    UINT_PTR nextTimer_ = 1;
};
