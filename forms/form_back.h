// The per-pixel-alpha background window behind the login window: the large background picture with its
// soft shadow, the taskbar button, and the owner of the login window. Dragging it moves both.
#pragma once

#include "ui/kv_form.h"

class CFormBack : public CKVForm {
public:
    using CKVForm::Create;
    // The window of the shared class, styled and drawn from its picture.
    bool Create();
    // Centred on the work area (kept where it is when `keepPosition`), with the taskbar button.
    void ShowBackground(bool keepPosition);

    bool OnLButtonDown(WPARAM flags, POINT point) override;
    void OnMove() override;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Render();
};

// Style bits the launcher's popup windows keep and add: no caption or frame, but a system menu and a
// minimise box so that the taskbar can minimise and restore them.
constexpr LONG kFormStyleMask = 0x7F30FF7F;
constexpr LONG kFormStyleAdd = WS_SYSMENU | WS_MINIMIZEBOX;
constexpr LONG kFormExStyleClear = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;

// Restyles a launcher form: the bits above, layered, topmost when so configured.
void ApplyFormStyles(HWND window, bool topMost);
// Moves the form's window so that its client area is centred on the work area and shows it.
void CenterOnWorkArea(const CKVForm& form, bool topMost, bool keepPosition);
