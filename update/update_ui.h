// How the update road reaches the player. Every message box, window change and shared flag of the update
// goes through `OnUiThread`: from a download worker it returns at once and the task runs on the UI thread
// between its messages (a worker never waits on a box); on the UI thread it runs at once.
#pragma once

#include <functional>
#include <string>

#include "base/core/failure.h"

void OnUiThread(std::function<void()> task);

// The login window's bar and line: the share done, with the update's current transfer rate. A burst of
// reports is shown a few times a second, the newest each time and always the last.
void ReportProgress(float fraction);
// The line's text: the file just installed; paced as progress is.
void ReportStatus(const std::wstring& text);
// A failure of the update: written to the log with the system's words, then shown in a message box over
// the login window when it has a caption. The update goes on, or stays where it stopped.
void ReportFailure(const Failure& failure);
// The same, and the update is over: the player may start another.
void StopUpdate(const Failure& failure);
