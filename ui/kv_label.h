// Drawn text: one line in a rectangle, with automatic width, a trailing "..." when it does not fit,
// and hover effects for link-like labels; and the button built on it, with pictures per state.
#pragma once

#include <string>

#include "base/unique_handle.h"
#include "ui/image.h"
#include "ui/kv_control.h"
#include "ui/kv_image.h"

class CKVLabel : public CKVBaseControl {
public:
    CKVLabel();
    ~CKVLabel() override;

    bool OnMouseMove(WPARAM flags, POINT point) override;
    void Paint(HDC dc) override;

    virtual void SetText(const std::wstring& text, bool redraw);
    virtual void SetFontSize(int size, int explicitHeight, bool redraw);
    virtual void SetFontFace(const std::wstring& face, bool redraw);
    virtual void SetHoverUnderline(bool normal, bool hover, bool redraw);
    virtual void SetUnderline(bool underline, bool redraw);
    virtual std::wstring GetText() const;
    virtual void SetStateColors(COLORREF normal, COLORREF hover, COLORREF checked, bool redraw);
    virtual void SetHoverColors(COLORREF normal, COLORREF hover, bool redraw);
    virtual void SetTextColor(COLORREF colour, bool redraw);
    virtual void SetDisabledTextColor(COLORREF colour);
    virtual void SetBkColor(COLORREF colour, bool opaque);
    virtual void SetFont(HFONT font);
    virtual void SetFormat(UINT format);
    virtual void SetAutoWidth(bool on, int maximumWidth);
    virtual int GetTextWidth();
    virtual void SetBold(bool bold, bool redraw);
    virtual void SetEllipsisTail(int count);

    std::wstring text;
    int fontHeight = 12;
    std::wstring fontFace = L"宋体";
    int underline = 0;
    COLORREF textColour = 0;
    COLORREF backgroundColour = 0;
    bool opaqueBackground = false;
    UniqueFont font;
    bool fontDirty = false;
    UINT format = 0;
    int autoWidth = 1;
    int maximumWidth = 0;
    int cachedWidth = -1;
    int weight = 0;
    int ellipsisTail = 0;
    // Smoothed edges blend with whatever lies below; on a colour-keyed window that is the key colour.
    BYTE fontQuality = DEFAULT_QUALITY;
    bool hoverEffects = false;
    bool checkedColours = false;
    bool hovered = false;
    int hoverUnderline = 0, normalUnderline = 0;
    COLORREF checkedColour = 0, hoverColour = 0, normalColour = 0;
    COLORREF disabledColour = 0xAAAAAA;

protected:
    // The font, made again when something about it changed.
    HFONT Font();
    // The rectangle `text` takes in the label's font, drawn from `area` with `textFormat`.
    RECT Measure(HDC dc, RECT area, UINT textFormat);
    // Frees the measuring when text, size or face change under auto width.
    void WidenForMeasuring();
    void Redraw(bool redraw);
    // Draws `text` vertically centred in `area` with the label's colours, cutting it with "..." and
    // keeping `tail` characters when it is wider than the area.
    void DrawTextIn(HDC dc, RECT area, bool background, int tail);

private:
    // How far right-aligned text moves left of its measure, for the text and font last drawn: a line is
    // drawn into memory only when it changed, not at every repaint.
    int InkOverhang(HDC dc, const std::wstring& shown, int height);
    std::wstring overhangText_;
    HFONT overhangFont_ = nullptr;
    int overhangHeight_ = 0;
    int overhang_ = 0;
};

class CKVButton : public CKVLabel {
public:
    CKVButton();

    bool OnLButtonDown(WPARAM flags, POINT point) override;
    bool OnLButtonUp(WPARAM flags, POINT point) override;
    bool OnMouseMove(WPARAM flags, POINT point) override;
    void Paint(HDC dc) override;
    void SetEnabled(bool enabled, bool redraw) override;
    virtual int GetImageWidth() const;
    virtual int GetImageHeight() const;
    // 0 normal, 1 hover, 2 pressed, 3 released; 4 applies the stored state again.
    virtual void SetState(int state, bool redraw);

    void LoadStateImages(HMODULE module, int normalId, int hoverId, int pressedId);
    void LoadCheckedImages(HMODULE module);

    int state = 0;
    bool stretch = true;
    bool stretchWhole = true;
    bool checked = false;
    bool alphaPicture = false;
    Insets insets;
    Insets textPadding;
    CImage current;
    CImage normal, hover, pressed, disabled;
    CImage checkedNormal, checkedHover, checkedPressed, checkedDisabled;

private:
    void PaintPicture(HDC dc);
};
