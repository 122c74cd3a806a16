// The application as the update road sees it: what the road asks of the rest of the launcher, in one small
// interface that the application implements (and tests can stand in for). The road calls `RunOnUi`,
// `Queue` and `ShuttingDown` from any thread; everything else only on the UI thread, which it reaches
// through `RunOnUi` (see update_ui.h).
#pragma once

#include <functional>
#include <string>

#include "net/download_task.h"

class UpdateHost {
public:
    // Runs `task` on the UI thread: at once when called there, else after what is already queued.
    virtual void RunOnUi(std::function<void()> task) = 0;
    // On the UI thread only: runs `task` there once `milliseconds` have passed; false when it will not.
    virtual bool RunOnUiLater(unsigned milliseconds, std::function<void()> task) = 0;
    // Queues a download of the road, whose events reach `OnUpdateDownloadEvent`.
    virtual void Queue(DownloadTask& task) = 0;
    // Leaving has begun: long work ends at its next step.
    virtual bool ShuttingDown() const = 0;

    // The login window's bar and line, the version label, and message boxes over the login window.
    virtual void ShowUpdateProgress(float fraction, float rate) = 0;
    virtual void ShowUpdateStatus(const std::wstring& text, float rate) = 0;
    virtual void ShowUpdateMessage(const std::wstring& text, const std::wstring& caption) = 0;
    virtual void ShowVersionLabel(const std::wstring& label) = 0;
    // The launcher's windows make way for the upgrader, or come back when it could not take over.
    virtual void ShowLauncherWindows(bool shown) = 0;
    // The game client is starting: the launcher closes.
    virtual void OnGameStarted() = 0;
    // The upgrader has taken over: the launcher closes.
    virtual void ExitLauncher() = 0;

protected:
    ~UpdateHost() = default;
};
