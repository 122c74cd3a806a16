// A borderless popup window that owns a z-ordered list of drawn controls, turns its window messages
// into calls on them, tracks hover and leave, and can round its corners and be resized by its border.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/kv_control.h"

// Which border a point of a width x height client area lies on, as the sizing edge code of
// WM_SYSCOMMAND (1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left,
// 8 bottom-right; 0 none) and the cursor that shows it.
struct ResizeEdge {
    int code = 0;
    const wchar_t* cursor = nullptr;
};
ResizeEdge ResizeEdgeAt(POINT point, int width, int height);

// The primary monitor's work area; its origin is not 0, 0 when a taskbar sits at the top or left.
RECT WorkArea();
// Where a width x height window goes to be centred in the work area.
RECT CenteredInWorkArea(int width, int height);
// Gives a window a taskbar button (an application window) or none (a tool window); `topMost` adds the
// top-most style bit.
void SetTaskbarButton(HWND window, bool shown, bool topMost = false);

class CKVForm : public CKVBaseControl {
public:
    CKVForm();

    bool OnLButtonDown(WPARAM flags, POINT point) override;
    bool OnMouseMove(WPARAM flags, POINT point) override;
    bool OnMouseWheel(WPARAM flags, POINT point) override;
    void Paint(HDC dc) override;
    void Relayout(const POINT* offset) override;

    virtual bool AddControl(CKVBaseControl* control);
    virtual bool RemoveControl(CKVBaseControl* control);
    virtual bool OnMouseLeave(WPARAM flags, POINT point);
    virtual bool OnMouseHover(WPARAM flags, POINT point);
    virtual void OnSize();
    virtual void OnMove();
    virtual void OnActivate();
    virtual void TrackMouse();
    virtual void StartSysCommand(int command, HWND target = nullptr);
    virtual bool Create(const wchar_t* className, const wchar_t* title, HINSTANCE instance, HWND parent);
    virtual bool ShowCentered(int showCommand);
    // Where the form's bounds rectangle, or its window's client area, sits at its size centred on the
    // work area.
    RECT CenteredBounds() const;
    RECT CenteredClient() const;
    virtual void Hide();
    virtual void Minimize();
    virtual void BringToFront();
    virtual bool Close();
    virtual void InvalidateControls(bool onlyDirty);
    virtual HWND GetHwnd() const;
    // 0 when the message was handled here, 1 when the derived form should handle it.
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool PreTranslate(MSG& message);

    // The top-most control whose HitTest holds, or none.
    CKVBaseControl* ControlAt(POINT point) const;
    // Lets the control under a released button hear of it; that control, or none.
    CKVBaseControl* ReleaseOnControl(WPARAM flags, POINT point);
    // Sets the sizing cursor on the border (and starts the size drag when the button is down).
    bool HandleResizeBorder(POINT point, bool buttonDown);

    bool tracking = false;
    bool hovered = false;
    bool roundCorners = false;
    HWND window = nullptr;
    std::vector<CKVBaseControl*> controls;  // first = bottom-most
};
