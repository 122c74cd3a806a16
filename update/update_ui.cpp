#include "update/update_ui.h"

#include <mutex>
#include <utility>

#include "base/log.h"
#include "update/update_session.h"

void OnUiThread(std::function<void()> task) { Session().host.RunOnUi(std::move(task)); }

void ReportProgress(float fraction) {
    const float rate = Session().state.Rate();
    OnUiThread([fraction, rate] { Session().host.ShowUpdateProgress(fraction, rate); });
}

void ReportStatus(const std::wstring& text) {
    UpdateSession& session = Session();
    UpdateSession::PendingStatus& pending = session.pendingStatus;
    {
        std::lock_guard<std::mutex> hold(pending.lock);
        pending.text = text;
        pending.rate = session.state.Rate();
        if (pending.queued) return;
        pending.queued = true;
    }
    OnUiThread([] {
        UpdateSession::PendingStatus& pending = Session().pendingStatus;
        std::wstring newest;
        float rate = 0;
        {
            std::lock_guard<std::mutex> hold(pending.lock);
            newest.swap(pending.text);
            rate = pending.rate;
            pending.queued = false;
        }
        Session().host.ShowUpdateStatus(newest, rate);
    });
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
