// Drawn pictures: one picture in a rectangle, and the progress bar.
#pragma once

#include "ui/image.h"
#include "ui/kv_control.h"

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CKVImage : public CKVBaseControl {
public:
    CKVImage();
    void Paint(HDC dc) override;
    virtual int GetImageWidth() const;
    virtual int GetImageHeight() const;
    // PNG resource `id` of `module`, drawn with the alpha blit (a bitmap one, with the transparent blit).
    void LoadPicture(HMODULE module, int id) { pngPicture = LoadPngResource(picture, module, id, 0); }

    bool pngPicture = false;  // selects the alpha blit, else the transparent one
    CImage picture;
    bool blendMode = true;    // clear: opaque copies (full-window backgrounds)
    bool stretch = true;      // clear: natural size
    Insets insets;
};

class CKVProgressBar : public CKVBaseControl {
public:
    CKVProgressBar();
    void Paint(HDC dc) override;
    // Loads the bar (231) and background (232) pictures; throws std::runtime_error with the text in the
    // program's ANSI code page when either is not a PNG resource.
    bool LoadImages(HMODULE module);

    CImage barPicture;
    CImage backgroundPicture;
    Insets backgroundInsets;
    Insets barInsets;
    float progress = 0.0f;
};
