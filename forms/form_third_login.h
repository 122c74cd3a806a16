// The pop-up window for logging in with an account of another platform.
#pragma once

#include <string>

#include "browser/browser_view.h"
#include "ui/kv_form.h"

class CFormThirdLogin : public CKVForm {
public:
    using CKVForm::Create;
    // The window of the shared class with its view on `url`.
    bool Create(const std::wstring& url);
    // Centred on the work area at the form's size, shown.
    void ShowCentered();

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& message) override;
    void OnViewNotify(unsigned code, uintptr_t param, intptr_t source);

    CBrowserView view;
};
