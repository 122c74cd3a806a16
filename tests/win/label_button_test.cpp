// Labels and buttons: widths, fonts, hover looks and the pictures of each state.
#include "ui/kv_label.h"

#include <gtest/gtest.h>

namespace {

// The test program's own module, whose resources supply the pictures 300, 301 and 231, while 998
// and 999 are absent.
HMODULE Self() { return GetModuleHandleW(nullptr); }

// A memory DC compatible with the screen, which is enough for measuring and drawing text; it is
// deleted when the Screen goes out of scope.
struct Screen {
    Screen() : dc(CreateCompatibleDC(nullptr)) {}
    ~Screen() { DeleteDC(dc); }
    HDC dc;
};

// Without auto width, Paint shrinks the rectangle to the text's width. With auto width capped at
// 20, a 490-wide rectangle comes out exactly 20 wide, and GetTextWidth reports the same 20.
TEST(CKVLabel, AutoWidthFollowsTheTextUpToItsMaximum) {
    Screen screen;
    CKVLabel label;
    label.SetText(L"A fairly long line of text", false);
    label.rect = RECT{10, 0, 500, 20};
    label.Paint(screen.dc);
    const LONG natural = label.rect.right - label.rect.left;
    EXPECT_GT(natural, 30);
    EXPECT_LT(natural, 490);
    label.SetAutoWidth(true, 20);
    label.rect.right = 500;
    label.Paint(screen.dc);
    EXPECT_EQ(label.rect.right - label.rect.left, 20);
    EXPECT_EQ(label.GetTextWidth(), 20);
    label.SetFormat(DT_CENTER);
    EXPECT_EQ(label.autoWidth, 0) << "a format turns auto width off";
}

// With no face set, fontHeight is the given size, 12. After setting the face, the same size 12
// gives 17. A nonzero second argument, 20, is taken as the height itself.
TEST(CKVLabel, FontSizesAndFaces) {
    CKVLabel label;
    label.SetFontSize(12, 0, false);
    EXPECT_EQ(label.fontHeight, 12);
    label.SetFontFace(L"微软雅黑", false);
    label.SetFontSize(12, 0, false);
    EXPECT_EQ(label.fontHeight, 17);
    label.SetFontSize(12, 20, false);
    EXPECT_EQ(label.fontHeight, 20);
    EXPECT_EQ(label.disabledColour, 0xAAAAAAu);
    EXPECT_EQ(label.GetTypeName(), L"CKVLabel");
}

// A point inside the 100x20 rectangle switches to the second colour and turns the underline on. At
// x 200, outside the rectangle, the first colour comes back and the underline goes off.
TEST(CKVLabel, LinksChangeColourAndUnderlineUnderTheMouse) {
    CKVLabel link;
    link.rect = RECT{0, 0, 100, 20};
    const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
    link.SetHoverColors(blue, red, false);
    link.SetHoverUnderline(false, true, false);
    link.OnMouseMove(0, POINT{10, 10});
    EXPECT_EQ(link.textColour, red);
    EXPECT_EQ(link.underline, 1);
    link.OnMouseMove(0, POINT{200, 10});
    EXPECT_EQ(link.textColour, blue);
    EXPECT_EQ(link.underline, 0);
}

// Hover, press and release move the state through 1, 2 and 3. Because the hover and pressed
// pictures are missing, current keeps the normal bitmap while only the text colour follows the
// hover.
TEST(CKVButton, StatesShowTheirPicturesOrKeepTheLastOne) {
    CKVButton button;
    button.rect = RECT{0, 0, 50, 20};
    button.LoadStateImages(Self(), 300, 998, 999);  // no hover or pressed picture
    EXPECT_TRUE(button.alphaPicture);
    EXPECT_EQ(button.current.Bitmap(), button.normal.Bitmap());
    button.SetHoverColors(RGB(1, 1, 1), RGB(2, 2, 2), false);
    button.OnMouseMove(0, POINT{10, 10});
    EXPECT_EQ(button.state, 1);
    EXPECT_EQ(button.current.Bitmap(), button.normal.Bitmap()) << "no hover picture: the normal one stays";
    EXPECT_EQ(button.textColour, RGB(2, 2, 2));
    button.OnLButtonDown(0, POINT{10, 10});
    EXPECT_EQ(button.state, 2);
    button.OnLButtonUp(0, POINT{10, 10});
    EXPECT_EQ(button.state, 3);
    EXPECT_EQ(button.GetTypeName(), L"CKVButton");
    EXPECT_EQ(button.format, static_cast<UINT>(DT_CENTER));
}

// Once checked, state 2 uses checkedPressed if it is loaded and otherwise the plain pressed
// picture. State 0 uses checkedNormal.
TEST(CKVButton, CheckedPicturesFallBackToTheOrdinaryOnes) {
    CKVButton button;
    LoadPngResource(button.normal, Self(), 300, 0);
    LoadPngResource(button.pressed, Self(), 301, 0);
    LoadPngResource(button.checkedNormal, Self(), 231, 0);
    button.checked = true;
    button.SetState(2, false);
    EXPECT_EQ(button.current.Bitmap(), button.pressed.Bitmap()) << "no checked pressed picture";
    LoadPngResource(button.checkedPressed, Self(), 300, 0);
    button.SetState(0, false);
    EXPECT_EQ(button.current.Bitmap(), button.checkedNormal.Bitmap());
    button.SetState(2, false);
    EXPECT_EQ(button.current.Bitmap(), button.checkedPressed.Bitmap());
    button.SetState(2, false);  // unchanged: nothing happens
    EXPECT_EQ(button.state, 2);
}

// Disabling swaps in the disabled picture and makes HitTest refuse points inside the rectangle.
// Enabling again brings back the normal picture.
TEST(CKVButton, DisablingShowsTheDisabledPicture) {
    CKVButton button;
    LoadPngResource(button.normal, Self(), 300, 0);
    LoadPngResource(button.disabled, Self(), 231, 0);
    button.SetEnabled(false, false);
    EXPECT_EQ(button.current.Bitmap(), button.disabled.Bitmap());
    EXPECT_FALSE(button.HitTest(POINT{1, 1}));
    button.SetEnabled(true, false);
    EXPECT_EQ(button.current.Bitmap(), button.normal.Bitmap());
}

}  // namespace
