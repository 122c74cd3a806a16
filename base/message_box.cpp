/*
 * Routes every message box through one replaceable handler kept in a static beside its mutex;
 * without a handler the real MessageBoxW dialog appears.
 */
#include "base/message_box.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> hold(HandlerLock());
        // Called from this copy, outside the lock, so a handler may itself swap handlers without
        // deadlock.
        handler = Handler();
    }
    if (handler) return handler(owner, text, caption, type);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> hold(HandlerLock());
    return std::exchange(Handler(), std::move(handler));
}
