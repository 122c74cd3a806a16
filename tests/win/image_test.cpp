// Pictures from resources and the blits, drawn into memory and read back pixel by pixel.
#include "ui/image.h"

#include <algorithm>
#include <stdexcept>

#include "base/strings.h"
#include "tests/win/canvas.h"
#include "tests/win/test_support.h"
#include "ui/kv_image.h"

#include <gtest/gtest.h>

namespace {

Bgra PixelOf(const CImage& image, int x, int y) {
    const uint8_t* p = image.Bits() + static_cast<intptr_t>(y) * image.Pitch() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

void ExpectPixel(const CImage& image, int x, int y, Bgra expected) {
    const Bgra got = PixelOf(image, x, y);
    EXPECT_EQ(got.b, expected.b) << x << "," << y;
    EXPECT_EQ(got.g, expected.g) << x << "," << y;
    EXPECT_EQ(got.r, expected.r) << x << "," << y;
    EXPECT_EQ(got.a, expected.a) << x << "," << y;
}

TEST(LoadPngResource, DecodesAndPremultipliesWithTheThreshold) {
    CImage image;
    ASSERT_TRUE(LoadPngResource(image, GetModuleHandleW(nullptr), 300, 0));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_EQ(image.BitsPerPixel(), 32);
    EXPECT_TRUE(image.HasAlpha());
    ExpectPixel(image, 0, 0, {25, 50, 100, 128});  // (200, 100, 50) at alpha 128, truncated
    ExpectPixel(image, 1, 0, {30, 20, 10, 255});   // opaque: unchanged
    ExpectPixel(image, 2, 0, {0, 0, 0, 0});
    ExpectPixel(image, 3, 0, {0, 0, 0, 200});

    CImage strict;
    ASSERT_TRUE(LoadPngResource(strict, GetModuleHandleW(nullptr), 300, 200));
    ExpectPixel(strict, 0, 0, {0, 0, 0, 0});  // alpha 128 is below the threshold
    ExpectPixel(strict, 3, 0, {0, 0, 0, 200});
}

TEST(LoadPngResource, ABitmapOnlyResourceIsAttachedButAnsweredFalse) {
    CImage image;
    EXPECT_FALSE(LoadPngResource(image, GetModuleHandleW(nullptr), 301, 0));
    EXPECT_FALSE(image.IsNull());
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);

    CImage missing;
    EXPECT_FALSE(LoadPngResource(missing, GetModuleHandleW(nullptr), 999, 0));
    EXPECT_TRUE(missing.IsNull());
}

TEST(CImage, CopiesShareTheBitmap) {
    CImage image;
    ASSERT_TRUE(LoadPngResource(image, GetModuleHandleW(nullptr), 300, 0));
    CImage copy = image;
    EXPECT_EQ(copy.Bitmap(), image.Bitmap());
    image.Destroy();
    EXPECT_NE(GetObjectType(copy.Bitmap()), 0u) << "the copy keeps the bitmap alive";
    EXPECT_EQ(copy.Width(), 4);
}

TEST(PremultiplyAlpha, OnlyThirtyTwoBitPictures) {
    CImage plain;
    LoadPngResource(plain, GetModuleHandleW(nullptr), 301, 0);
    EXPECT_FALSE(PremultiplyAlpha(plain, RECT{}, 0));
}

TEST(DrawNineGrid, KeepsTheCornersAndStretchesTheMiddle) {
    CImage image;
    ASSERT_TRUE(LoadPngResource(image, GetModuleHandleW(nullptr), 300, 0));  // 4 x 1
    Canvas canvas(20, 1);
    // Columns only (the picture is one pixel high): 1 pixel left, 1 right, the middle stretched.
    EXPECT_TRUE(DrawNineGrid(image, BlitKind::Stretch, canvas.dc, RECT{0, 0, 20, 1}, 1, 0, 1, 0));
    EXPECT_EQ(canvas.At(0, 0).r, 100);   // the left column: the first pixel
    EXPECT_EQ(canvas.At(19, 0).a, 200);  // the right column: the last pixel
    EXPECT_EQ(canvas.At(1, 0).r, 10);    // the middle starts with the second pixel
    EXPECT_FALSE(DrawNineGrid(image, BlitKind::Stretch, canvas.dc, RECT{0, 0, 2, 1}, 1, 0, 1, 0))
        << "too narrow for the borders: the caller draws the whole picture";
}

std::string Ansi(const wchar_t* text) {
    std::string narrow;
    ToNarrow(text, narrow);
    return narrow;
}

TEST(CKVProgressBar, MissingPicturesAreErrorsWithTheirTexts) {
    // This program carries a bar picture (231) but no background (232); the launcher built so far neither.
    CKVProgressBar bar;
    try {
        bar.LoadImages(GetModuleHandleW(nullptr));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), Ansi(L"进度条背景需要使用 png 图片！"));
    }
    CKVProgressBar other;
    try {
        other.LoadImages(GetModuleHandleW(L"kernel32.dll"));  // a module without either
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), Ansi(L"进度条需要使用 png 图片！"));
    }
    EXPECT_EQ(bar.GetTypeName(), L"KVProgressBar");
}

TEST(CKVProgressBar, TheBarFollowsItsProgressWithTheLoginWindowsInsetsAndStaysInItsRectangle) {
    HMODULE launcher = LoadLibraryExW((BinFolder() + L"KivoFerry.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(launcher, nullptr);
    for (float progress : {0.0f, 0.5f, 1.0f}) {
        CKVProgressBar bar;
        ASSERT_TRUE(bar.LoadImages(launcher));
        bar.barInsets = Insets{30, 27, 0, 4};
        bar.backgroundInsets = Insets{12, 27, 15, 4};
        bar.rect = RECT{0, 0, 500, 19};
        bar.progress = progress;
        Canvas canvas(600, 19);
        bar.Paint(canvas.dc);
        // The bar is the bright (gold) part; the background is dark. Its cap is inside its width.
        const int end = std::max(30, static_cast<int>(500 * progress));
        EXPECT_GT(canvas.At(15, 9).r, 150) << progress << ": the left cap is always drawn";
        if (progress > 0) {
            EXPECT_GT(canvas.At(end - 5, 9).r, 150) << progress;
        }
        if (progress < 1) {
            EXPECT_LT(canvas.At(end + 20, 9).r, 100) << progress;
        }
        // Nothing right of the rectangle: the form repaints only the rectangle when the bar shrinks,
        // so anything drawn past it would stay on the screen.
        for (int x = 500; x < 600; ++x) {
            const Bgra outside = canvas.At(x, 9);
            ASSERT_EQ(outside.r | outside.g | outside.b | outside.a, 0) << progress << " at x " << x;
        }
    }
    FreeLibrary(launcher);
}

TEST(CKVImage, OpaqueModePaintsAtTheOriginWhateverTheRectangle) {
    CKVImage image;
    LoadPngResource(image.picture, GetModuleHandleW(nullptr), 301, 0);  // 2 x 2, red then green
    image.blendMode = false;
    image.stretch = false;
    image.rect = RECT{10, 0, 12, 2};
    Canvas canvas(20, 2);
    image.Paint(canvas.dc);
    EXPECT_EQ(canvas.At(0, 0).r, 255);
    EXPECT_EQ(canvas.At(1, 0).g, 255);
    EXPECT_EQ(canvas.At(10, 0).r, 0) << "not at the rectangle";
    EXPECT_EQ(image.GetImageWidth(), 2);
    image.visible = false;
    Canvas hidden(20, 2);
    image.Paint(hidden.dc);
    EXPECT_EQ(hidden.At(0, 0).r, 0);
}

}  // namespace
