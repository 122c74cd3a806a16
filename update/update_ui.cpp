#include "update/update_ui.h"

#include <utility>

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

void ReportMessage(const std::wstring& text, const wchar_t* caption) {
    OnUiThread([text, caption = std::wstring(caption)] { Session().host.ShowUpdateMessage(text, caption); });
}

void StopUpdate(const std::wstring& text, const wchar_t* caption) {
    OnUiThread([text, caption = std::wstring(caption)] {
        Session().host.ShowUpdateMessage(text, caption);
        Session().updating = false;
    });
}
