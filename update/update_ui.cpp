#include "update/update_ui.h"

#include <utility>

#include "app/global_module.h"
#include "update/update_state.h"

void OnUiThread(std::function<void()> task) { App().ui.Run(std::move(task)); }

void ReportProgress(float fraction) {
    const float rate = TheUpdateState().Rate();
    OnUiThread([fraction, rate] { App().ShowUpdateProgress(fraction, rate); });
}

void ReportStatus(const std::wstring& text) {
    const float rate = TheUpdateState().Rate();
    OnUiThread([text, rate] { App().ShowUpdateStatus(text, rate); });
}

void ReportMessage(const std::wstring& text, const wchar_t* caption) {
    OnUiThread([text, caption = std::wstring(caption)] { App().ShowUpdateMessage(text, caption); });
}

void StopUpdate(const std::wstring& text, const wchar_t* caption) {
    OnUiThread([text, caption = std::wstring(caption)] {
        App().ShowUpdateMessage(text, caption);
        App().updating = false;
    });
}
