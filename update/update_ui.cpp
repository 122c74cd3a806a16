#include "update/update_ui.h"

#include <utility>

#include "base/log.h"
#include "update/update_session.h"

void OnUiThread(std::function<void()> task) { Session().host.RunOnUi(std::move(task)); }

void ReportProgress(float fraction) {
    const float rate = Session().state.Rate();
    OnUiThread([fraction, rate] { Session().host.ShowUpdateProgress(fraction, rate); });
}

void ReportStatus(const std::wstring& text) {
    const float rate = Session().state.Rate();
    OnUiThread([text, rate] { Session().host.ShowUpdateStatus(text, rate); });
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
