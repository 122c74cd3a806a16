// The base of every drawn element of the skin: a rectangle on a host window with visibility, enabled
// state, a cursor, hit testing and mouse handlers, painted by its host.
#pragma once

#include <windows.h>

#include <string>

class CKVForm;

// The pointing hand that link-like controls show.
inline HCURSOR HandCursor() { return LoadCursorW(nullptr, IDC_HAND); }

class CKVBaseControl {
public:
    CKVBaseControl();
    virtual ~CKVBaseControl() = default;
    CKVBaseControl(const CKVBaseControl&) = delete;
    CKVBaseControl& operator=(const CKVBaseControl&) = delete;

    virtual bool OnLButtonDown(WPARAM flags, POINT point);
    virtual bool OnLButtonUp(WPARAM flags, POINT point);
    virtual bool OnMouseMove(WPARAM flags, POINT point);
    virtual bool OnLButtonDblClk(WPARAM flags, POINT point);
    virtual bool OnMouseWheel(WPARAM flags, POINT point);
    virtual void Paint(HDC dc);
    virtual void SetRect(const RECT& rect);
    virtual void SetMargins(const RECT& margins);
    virtual RECT GetRect() const;
    virtual std::wstring GetTypeName() const;
    // Follows the host's right edge when anchored "right", then moves by `offset` when given.
    virtual void Relayout(const POINT* offset);
    virtual bool HitTest(POINT point) const;
    virtual void SetOwner(CKVForm* form);
    virtual void SetVisible(bool visible, bool redraw);
    virtual void SetEnabled(bool enabled, bool redraw);
    virtual void Invalidate();

    float alphaThreshold = 0.0f;
    RECT rect{};
    HWND hostWindow = nullptr;
    HCURSOR cursor = nullptr;
    CKVForm* owner = nullptr;
    std::wstring typeName = L"CKVBaseControl";
    std::wstring anchor;
    RECT margins{};
    bool visible = true;
    bool enabled = true;
    bool dirty = false;
    bool layeredHost = false;
};
