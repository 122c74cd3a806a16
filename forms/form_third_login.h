// The pop-up window for logging in with an account of another platform. Its page is the only one that
// gets window.external: the window's bridge, whose DoSuperCall(101, json) hands the result to the login
// window and closes this one.
#pragma once

#include <string>

#include "browser/browser_view.h"
#include "browser/super_call.h"
#include "ui/kv_form.h"
#include "ui/kv_image.h"
#include "ui/kv_label.h"

class CFormThirdLogin : public CKVForm {
public:
    using CKVForm::Create;
    // The window of the shared class, its controls, and the view on `url` with the bridge behind it.
    bool Create(const std::wstring& url);
    // Centred on the work area at the form's size, shown and laid out.
    void ShowCentered();
    void Layout();

    bool OnLButtonDown(WPARAM flags, POINT point) override;
    bool OnLButtonUp(WPARAM flags, POINT point) override;
    bool OnMouseMove(WPARAM flags, POINT point) override;
    void OnSize() override;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& message) override;

    void OnViewNotify(unsigned code, uintptr_t param, intptr_t source);
    // A DoSuperCall of the page: `param` points to its text.
    void HandleSuperCall(unsigned command, uintptr_t param, intptr_t source);

    CKVImage titleBar;
    CKVImage leftBorder, rightBorder;
    CKVImage bottomBorder;
    CKVButton closeButton;
    CKVButton reloadButton;
    CKVLabel captionLabel;
    // Before the view, so that it outlives every document the view holds.
    CKVSuperCall bridge;
    CBrowserView view;

private:
    void AddControls();
};
