#include "update/update_ui.h"

#include <mutex>
#include <optional>
#include <utility>

#include "base/log.h"
#include "update/update_session.h"

namespace {

// The window takes the workers' reports at most this often: each show wakes the UI thread and may redraw
// the line, and a player reads nothing from more than twenty a second.
constexpr unsigned kShowPaceMs = 50;

// On the UI thread: shows the newest of what is pending. With `endPacing`, finding nothing ends the pacing
// under the same lock as the look, so that a report arriving meanwhile either is found or starts anew.
bool ShowPending(bool endPacing) {
    UpdateSession& session = Session();
    UpdateSession::PendingShow& pending = session.pendingShow;
    std::optional<float> fraction;
    std::optional<std::wstring> status;
    float rate = 0;
    bool full = false;
    {
        std::lock_guard<std::mutex> hold(pending.lock);
        fraction.swap(pending.fraction);
        status.swap(pending.status);
        std::swap(full, pending.full);
        rate = pending.rate;
        if (!fraction && !status) {
            if (endPacing) pending.pacing = false;
            return false;
        }
    }
    // A phase's end is seen even when the next phase's first share came before the window did.
    if (full && *fraction < 1.0f) session.host.ShowUpdateProgress(1.0f, rate);
    if (fraction) session.host.ShowUpdateProgress(*fraction, rate);
    if (status) session.host.ShowUpdateStatus(*status, rate);
    return true;
}

// Shows what is pending, then rests a pace while reports gather; the end of the rest shows them.
void ShowAndRest() {
    while (ShowPending(true))
        if (Session().host.RunOnUiLater(kShowPaceMs, ShowAndRest)) return;
}

template <typename Set>
void Pend(Set set) {
    UpdateSession& session = Session();
    UpdateSession::PendingShow& pending = session.pendingShow;
    {
        std::lock_guard<std::mutex> hold(pending.lock);
        set(pending);
        pending.rate = session.state.Rate();
        if (pending.pacing) return;
        pending.pacing = true;
    }
    session.host.RunOnUi(ShowAndRest);
}

}  // namespace

// What is pending goes first: a message or the game's start is never followed by an older line.
void OnUiThread(std::function<void()> task) {
    Session().host.RunOnUi([task = std::move(task)] {
        ShowPending(false);
        task();
    });
}

void ReportProgress(float fraction) {
    Pend([fraction](UpdateSession::PendingShow& pending) {
        pending.fraction = fraction;
        if (fraction >= 1.0f) pending.full = true;
    });
}

void ReportStatus(const std::wstring& text) {
    Pend([&text](UpdateSession::PendingShow& pending) { pending.status = text; });
}

void ReportFailure(const Failure& failure) {
    LogFailure(failure);
    if (failure.caption.empty()) return;
    OnUiThread([failure] { Session().host.ShowUpdateMessage(failure.what, failure.caption); });
}

void StopUpdate(const Failure& failure) {
    LogFailure(failure);
    OnUiThread([failure] {
        if (!failure.caption.empty()) Session().host.ShowUpdateMessage(failure.what, failure.caption);
        Session().updating = false;
    });
}
