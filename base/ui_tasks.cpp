/*
 * Carries work to the thread that built a UiTasks through a hidden message-only window. Workers
 * append to a locked queue and post a single wake-up message. Timers map their ids to tasks, and
 * the window procedure dispatches both back into the object. The object's pointer comes in the
 * creation parameters and is kept in the window's user data, so messages before WM_NCCREATE go to
 * DefWindowProcW. Every path checks closed_ under the lock before it runs a task.
 */
#include "base/ui_tasks.h"

#include <utility>

namespace {

constexpr wchar_t kClass[] = L"KivoFerryUiTasks";
constexpr UINT kRunQueued = WM_APP + 1;

// Asks for the module that holds this function's code rather than the executable, so the class is
// registered to the image that contains it; the reference count is left as it is.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

}  // namespace

UiTasks::UiTasks() : thread_(GetCurrentThreadId()) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &UiTasks::Procedure;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when an earlier road registered it
    window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, this);
}

UiTasks::~UiTasks() {
    Close();
    if (window_) DestroyWindow(window_);
}

bool UiTasks::Run(std::function<void()> task) {
    if (OnUiThread()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (closed_) return false;
        }
        task();
        return true;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (closed_ || !window_) return false;
    queue_.push_back(std::move(task));
    // posted_ collapses bursts: if 500 tasks are pushed before the message is handled, only one
    // kRunQueued is posted and RunQueued drains them all. A failed post leaves posted_ false, so
    // the next Run posts again.
    if (!posted_) posted_ = PostMessageW(window_, kRunQueued, 0, 0) != FALSE;
    return true;
}

bool UiTasks::RunLater(unsigned milliseconds, std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (closed_ || !window_) return false;
    }
    const UINT_PTR timer = nextTimer_++;
    if (!SetTimer(window_, timer, milliseconds, nullptr)) return false;
    // The task is stored only after SetTimer succeeds, and WM_TIMER arrives through this thread's
    // own message loop, so the entry exists before the timer can fire.
    later_[timer] = std::move(task);
    return true;
}

void UiTasks::Close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        queue_.clear();
    }
    // Only the UI thread touches the timers; a Close from elsewhere leaves them to find the road closed.
    if (!OnUiThread()) return;
    for (const auto& later : later_) KillTimer(window_, later.first);
    later_.clear();
}

void UiTasks::RunTimer(UINT_PTR timer) {
    KillTimer(window_, timer);  // each runs once
    const auto found = later_.find(timer);
    if (found == later_.end()) return;
    // The task is moved out and erased before it runs, so a task that calls RunLater or Close does
    // not disturb the entry being run.
    std::function<void()> task = std::move(found->second);
    later_.erase(found);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (closed_) return;
    }
    task();
}

void UiTasks::RunQueued() {
    // One at a time from the queue: a task that shows a message box holds the rest back until it is
    // answered, in order, and tasks posted meanwhile queue up behind them.
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (closed_ || queue_.empty()) {
                posted_ = false;
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

LRESULT CALLBACK UiTasks::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<UiTasks*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<UiTasks*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunQueued && self) {
        self->RunQueued();
        return 0;
    }
    if (message == WM_TIMER && self) {
        self->RunTimer(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
