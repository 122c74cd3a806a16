// The window for playing the game as a web page, shown on request from outside the launcher.
#pragma once

#include <string>

#include "browser/browser_view.h"
#include "ui/kv_form.h"

class CFormGame : public CKVForm {
public:
    using CKVForm::Create;
    // The window of the shared class with its view on `url`.
    bool Create(const std::wstring& url);
    // Fills the work area and shows the window.
    void Maximize();

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& message) override;
    void OnViewNotify(unsigned code, uintptr_t param, intptr_t source);

    CBrowserView view;

private:
    void LayoutGame();
};
