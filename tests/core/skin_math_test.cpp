#include "ui/core/skin_math.h"

#include <gtest/gtest.h>

namespace {

struct Pixel {
    uint8_t b, g, r, a;
};

Pixel Premultiplied(Pixel in, float threshold, bool inClear = false) {
    uint8_t bytes[4] = {in.b, in.g, in.r, in.a};
    const SkinRect clear = inClear ? SkinRect{0, 0, 1, 1} : SkinRect{};
    PremultiplyPixels(bytes, 1, 1, 4, clear, threshold);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

TEST(CenteredIn, CentresInTheWorkAreaOriginIncluded) {
    struct Case {
        SkinRect area;
        int width, height;
        SkinRect at;
    } cases[] = {
        {{0, 0, 1920, 1040}, 1239, 791, {340, 124, 1579, 915}},
        {{0, 40, 1920, 1080}, 1239, 791, {340, 164, 1579, 955}},      // taskbar at the top
        {{60, 0, 1920, 1080}, 1250, 700, {365, 190, 1615, 890}},      // taskbar on the left
        {{-1920, -200, 0, 880}, 1239, 791, {-1580, -56, -341, 735}},  // monitor left of and above the primary
        {{-1280, -1024, 0, 0}, 800, 600, {-1040, -812, -240, -212}},
        {{0, 0, 1024, 728}, 1239, 791, {-107, -31, 1132, 760}},     // larger than the area: equal overhangs
        {{100, 100, 1101, 701}, 1000, 600, {100, 100, 1100, 700}},  // odd remainders round toward zero
    };
    for (const Case& c : cases) {
        const SkinRect at = CenteredIn(c.area, c.width, c.height);
        EXPECT_EQ((std::vector<int>{at.left, at.top, at.right, at.bottom}),
                  (std::vector<int>{c.at.left, c.at.top, c.at.right, c.at.bottom}))
            << c.area.left << "," << c.area.top << " " << c.width << "x" << c.height;
    }
}

TEST(PremultiplyPixels, ThresholdAndTruncation) {
    struct Case {
        Pixel in;
        float threshold;
        bool inClear;
        Pixel out;
    } cases[] = {
        {{50, 100, 200, 128}, 0, false, {25, 50, 100, 128}},  // truncated: 200 * 128 / 255 = 100.39
        {{50, 100, 200, 128}, 200, false, {0, 0, 0, 0}},
        {{50, 100, 200, 200}, 200, false, {39, 78, 156, 200}},
        {{10, 20, 30, 255}, 0, false, {10, 20, 30, 255}},  // opaque stays as it is
        {{10, 20, 30, 255}, 0, true, {0, 0, 0, 0}},        // the clear rectangle empties
        {{255, 255, 255, 1}, 0, false, {1, 1, 1, 1}},
    };
    for (auto& c : cases) {
        const Pixel out = Premultiplied(c.in, c.threshold, c.inClear);
        EXPECT_EQ(out.b, c.out.b);
        EXPECT_EQ(out.g, c.out.g);
        EXPECT_EQ(out.r, c.out.r);
        EXPECT_EQ(out.a, c.out.a);
    }
}

TEST(PremultiplyPixels, BottomUpImagesWithANegativePitch) {
    uint8_t rows[2][4] = {{100, 100, 100, 0}, {100, 100, 100, 255}};
    // The first scan line is the last row in memory, as in a bottom-up DIB.
    PremultiplyPixels(rows[1], 1, 2, -4, SkinRect{0, 1, 1, 2}, 0);
    EXPECT_EQ(rows[1][3], 255);  // (0, 0) is outside the clear rectangle
    EXPECT_EQ(rows[0][3], 0);
}

TEST(NineGridPieces, NineThreeOrNone) {
    const SkinRect target{10, 20, 110, 70};  // 100 x 50
    const auto nine = NineGridPieces(30, 20, target, 12, 5, 15, 4);
    ASSERT_EQ(nine.size(), 9u);
    const GridPiece centre = nine[4];
    EXPECT_EQ((std::vector<int>{centre.dx, centre.dy, centre.dw, centre.dh}), (std::vector<int>{22, 25, 73, 41}));
    EXPECT_EQ((std::vector<int>{centre.sx, centre.sy, centre.sw, centre.sh}), (std::vector<int>{12, 5, 3, 11}));
    const GridPiece corner = nine[8];
    EXPECT_EQ((std::vector<int>{corner.dx, corner.dy, corner.dw, corner.dh, corner.sx, corner.sy}),
              (std::vector<int>{95, 66, 15, 4, 15, 16}));

    // Narrower than left + right: rows only.
    const auto rows = NineGridPieces(30, 20, SkinRect{0, 0, 20, 50}, 12, 5, 15, 4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ((std::vector<int>{rows[1].dx, rows[1].dy, rows[1].dw, rows[1].dh}), (std::vector<int>{0, 5, 20, 41}));
    // The progress bar's insets (30, 27, 0, 4) on a 19-pixel-high picture: columns only.
    const auto columns = NineGridPieces(500, 19, SkinRect{0, 0, 300, 19}, 30, 27, 0, 4);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ((std::vector<int>{columns[2].dx, columns[2].dw, columns[2].sx, columns[2].sw}),
              (std::vector<int>{300, 0, 500, 0}));
    // Neither split fits.
    EXPECT_TRUE(NineGridPieces(30, 20, SkinRect{0, 0, 10, 5}, 12, 5, 15, 4).empty());
    EXPECT_TRUE(NineGridPieces(30, 20, target, 0, 0, 0, 0).empty());
}

TEST(ProgressPieces, CapsInsideThePartsWidth) {
    const SkinRect target{100, 10, 600, 29};  // 500 x 19, the login form's bar
    // The bar at 0.5 with insets (30, 27, 0, 4): columns, the cap then the middle, 250 in all.
    const auto half = ProgressPieces(500, 19, target, 250, 30, 27, 0, 4, true);
    ASSERT_EQ(half.size(), 3u);
    EXPECT_EQ((std::vector<int>{half[1].dx, half[1].dy, half[1].dw, half[1].dh}), (std::vector<int>{130, 10, 220, 19}));
    EXPECT_EQ((std::vector<int>{half[1].sx, half[1].sw}), (std::vector<int>{30, 470}));
    // At 1 the part fills the rectangle and ends at its right edge, never past it.
    const auto full = ProgressPieces(500, 19, target, 500, 30, 27, 0, 4, true);
    EXPECT_EQ(full[2].dx + full[2].dw - target.left, 500);
    // Narrower than its caps: the caps alone, a middle column 0 wide.
    EXPECT_EQ(ProgressPieces(500, 19, target, 20, 30, 27, 0, 4, true)[1].dw, 0);
    // At 0 only the caps: a middle column 0 wide.
    const auto none = ProgressPieces(500, 19, target, 0, 30, 27, 0, 4, true);
    EXPECT_EQ(none[1].dw, 0);
    EXPECT_EQ(none[0].dw, 30);
    // The background with insets (12, 27, 15, 4) on an 18-high picture in a 20-high rectangle: columns.
    const auto background = ProgressPieces(500, 18, SkinRect{0, 0, 500, 20}, 500, 12, 27, 15, 4, false);
    ASSERT_EQ(background.size(), 3u);
    EXPECT_EQ((std::vector<int>{background[2].dx, background[2].dw, background[2].sx}),
              (std::vector<int>{485, 15, 485}));
    // No usable insets: the whole picture over the part's width.
    const auto whole = ProgressPieces(500, 18, SkinRect{0, 0, 500, 20}, 200, 0, 0, 0, 0, false);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ((std::vector<int>{whole[0].dw, whole[0].dh, whole[0].sw, whole[0].sh}),
              (std::vector<int>{200, 20, 500, 18}));
}

TEST(EllipsisText, FirstCandidatePastTheEdgeOrTheLongest) {
    auto tenPerCharacter = [](const std::wstring& text) { return static_cast<int>(text.size()) * 10; };
    // "..." is 30 wide: with the 16-pixel allowance it already passes a right edge of 20.
    EXPECT_EQ(EllipsisText(L"abcdef", 0, 20, tenPerCharacter), L"...");
    // Right edge 70: "..." 30+16, "a..." 40+16, "ab..." 50+16, "abc..." 60+16 = 76 > 70.
    EXPECT_EQ(EllipsisText(L"abcdef", 0, 70, tenPerCharacter), L"abc...");
    // Nothing passes a wide edge: all characters but the last, then "...".
    EXPECT_EQ(EllipsisText(L"abcdef", 0, 1000, tenPerCharacter), L"abcde...");
    // A button keeps its tail after the dots.
    EXPECT_EQ(EllipsisText(L"abcdef", 2, 80, tenPerCharacter), L"ab...ef");
}

}  // namespace
