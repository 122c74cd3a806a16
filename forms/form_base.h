// The least a launcher window needs until the skinned form base exists: a window of the shared class,
// its rectangle, creation (with or without controls), its own message handling and closing.
#pragma once

#include <windows.h>

class CFormBase {
public:
    CFormBase() = default;
    CFormBase(const CFormBase&) = delete;
    CFormBase& operator=(const CFormBase&) = delete;
    virtual ~CFormBase();

    HWND Window() const { return window_; }
    void SetRect(const RECT& rect) { rect_ = rect; }

    // The window and its controls.
    virtual bool Create();
    // The window only, never shown.
    bool CreateWindowOnly();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool PreTranslate(MSG& /*message*/) { return false; }
    void Close();

protected:
    virtual DWORD WindowStyle() const { return WS_POPUP | WS_CLIPCHILDREN; }
    virtual DWORD WindowExStyle() const { return WS_EX_APPWINDOW; }

    HWND window_ = nullptr;
    RECT rect_{};
};
