// The login window: the main window of the launcher, target of the application messages. Its window's
// destruction ends the message loop.
#pragma once

#include <mutex>
#include <string>

#include "forms/form_base.h"

class CFormLogin : public CFormBase {
public:
    bool Create() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The version label's text.
    void SetVersionText(const std::wstring& text);
    std::wstring VersionText() const;
    // The latest update status line and progress, as the update messages left them.
    std::wstring StatusText() const;
    float Progress() const { return progress_; }

private:
    void MoveIntoView();
    void Paint();

    mutable std::mutex textLock_;
    std::wstring versionText_;
    std::wstring statusText_;
    float progress_ = 0.0f;
};
