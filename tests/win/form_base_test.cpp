// The drawn controls' base and the form that hosts them: hit testing, mouse dispatch, layout, placing.
#include "ui/kv_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win/test_support.h"

namespace {

// Records the calls of every Recording control in order; SetUp clears it once the window exists,
// and tests clear it again before each sequence they compare.
std::vector<std::string> g_calls;

// A control that logs each move and paint under its name and answers each move with a fixed value,
// true unless the constructor is told otherwise.
class Recording : public CKVBaseControl {
public:
    Recording(const char* name, RECT where, bool answer = true) : name_(name), answer_(answer) { rect = where; }
    bool OnMouseMove(WPARAM, POINT) override {
        g_calls.push_back(std::string("move ") + name_);
        return answer_;
    }
    void Paint(HDC) override { g_calls.push_back(std::string("paint ") + name_); }

private:
    // Not owned: each test passes a string literal, which outlives the control.
    const char* name_;
    bool answer_;
};

class FormBase : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestWindowClass(L"KvFormTest");
        // The size is set before Create, so the window starts out 500 by 300.
        form_.SetRect(RECT{0, 0, 500, 300});
        ASSERT_TRUE(form_.Create(L"KvFormTest", L"ignored", GetModuleHandleW(nullptr), nullptr));
        g_calls.clear();
    }
    void TearDown() override {
        // The window is closed before its class is unregistered, because a class cannot be
        // unregistered while a window of that class still exists.
        form_.Close();
        UnregisterClassW(L"KvFormTest", GetModuleHandleW(nullptr));
    }
    CKVForm form_;
};

TEST_F(FormBase, CreateNamesTheWindowWhateverTheTitle) {
    wchar_t text[64];
    GetWindowTextW(form_.GetHwnd(), text, 64);
    EXPECT_STREQ(text, L"Duskreach");
    // Create may be called again on a form that already has a window.
    EXPECT_TRUE(form_.Create(L"KvFormTest", L"again", GetModuleHandleW(nullptr), nullptr));
}

TEST_F(FormBase, TheTopMostHitControlGetsTheMoveAfterTheOthersHeardOfIt) {
    Recording bottom("bottom", RECT{0, 0, 100, 100}), top("top", RECT{50, 50, 150, 150}, false),
        hidden("hidden", RECT{0, 0, 200, 200}), disabled("disabled", RECT{0, 0, 200, 200}),
        elsewhere("elsewhere", RECT{300, 0, 400, 50});
    hidden.visible = false;
    disabled.enabled = false;
    for (CKVBaseControl* control : {static_cast<CKVBaseControl*>(&bottom), static_cast<CKVBaseControl*>(&top),
                                    static_cast<CKVBaseControl*>(&hidden), static_cast<CKVBaseControl*>(&disabled),
                                    static_cast<CKVBaseControl*>(&elsewhere)})
        form_.AddControl(control);
    EXPECT_EQ(bottom.hostWindow, form_.GetHwnd());
    EXPECT_EQ(bottom.owner, &form_);

    EXPECT_FALSE(form_.OnMouseMove(0, POINT{60, 60})) << "the top control's answer";
    // Traced in reverse order of adding: elsewhere (the point misses it), disabled and hidden
    // (cover the point but are not eligible), then top, the visible and enabled control that holds
    // it. Bottom, covered by top, is not told at all.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move elsewhere", "move disabled", "move hidden", "move top"}));
    EXPECT_EQ(form_.ControlAt(POINT{60, 60}), &top);
    // Hidden and disabled both cover (10,10), but ControlAt passes over them to bottom.
    EXPECT_EQ(form_.ControlAt(POINT{10, 10}), &bottom);
    EXPECT_EQ(form_.ControlAt(POINT{250, 250}), nullptr);

    g_calls.clear();
    form_.Paint(nullptr);
    // Paint goes in the order the controls were added, hidden and disabled ones included, so each
    // later control draws over the earlier ones.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"paint bottom", "paint top", "paint hidden", "paint disabled",
                                                 "paint elsewhere"}));
    EXPECT_TRUE(form_.RemoveControl(&top));
    EXPECT_FALSE(form_.RemoveControl(&top));
    EXPECT_EQ(form_.ControlAt(POINT{60, 60}), &bottom);
}

TEST_F(FormBase, ARightAnchoredControlFollowsTheRightEdge) {
    CKVBaseControl control;
    control.anchor = L"right";
    form_.AddControl(&control);
    // The margins are set after AddControl, because a right anchor needs the form's width. With
    // width 500: left 500 − 40 = 460, right 500 − 10 = 490, while top 10 and bottom 30 are used as
    // they are.
    control.SetMargins(RECT{40, 10, 10, 30});
    EXPECT_EQ(control.GetRect().left, 460);
    EXPECT_EQ(control.GetRect().right, 490);
    EXPECT_EQ(control.GetRect().top, 10);
    EXPECT_EQ(control.GetRect().bottom, 30);
    SetWindowPos(form_.GetHwnd(), nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
    form_.OnSize();
    // After OnSize the same margins against width 600 give 560 and 590.
    EXPECT_EQ(control.GetRect().left, 560);
    EXPECT_EQ(control.GetRect().right, 590);
    POINT offset{5, 7};
    // Relayout adds the offset to the anchored position: 560 + 5 = 565, and 10 + 7 = 17.
    control.Relayout(&offset);
    EXPECT_EQ(control.GetRect().left, 565);
    EXPECT_EQ(control.GetRect().top, 17);
}

TEST_F(FormBase, ShowCenteredCentresInTheWorkAreaOriginIncluded) {
    SetWindowPos(form_.GetHwnd(), nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
    struct Case {
        RECT work;
        POINT at;
    } cases[] = {
        {{0, 0, 1280, 1024}, {140, 212}},
        {{0, 60, 1280, 1024}, {140, 242}},   // taskbar at the top
        {{120, 0, 1280, 1024}, {200, 212}},  // taskbar on the left
    };
    for (const Case& c : cases) {
        ScopedWorkArea work(c.work);
        ASSERT_TRUE(form_.ShowCentered(SW_SHOWNORMAL));
        RECT frame{};
        GetWindowRect(form_.GetHwnd(), &frame);
        EXPECT_EQ(frame.left, c.at.x) << c.work.left << "," << c.work.top;
        EXPECT_EQ(frame.top, c.at.y) << c.work.left << "," << c.work.top;
    }
    EXPECT_TRUE(IsWindowVisible(form_.GetHwnd()));
}

// Coordinates left of or above the window (another monitor, or a window holding the capture) are negative.
TEST_F(FormBase, MousePositionsKeepTheirSign) {
    SetWindowPos(form_.GetHwnd(), nullptr, -900, -700, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    struct Wheeling : Recording {
        using Recording::Recording;
        bool OnMouseWheel(WPARAM, POINT point) override {
            at = point;
            return true;
        }
        POINT at{-1, -1};
    } control("wheel", RECT{10, 10, 60, 60});
    Recording dragged("dragged", RECT{-50, -50, 5, 5});
    form_.AddControl(&control);
    form_.AddControl(&dragged);
    const HWND window = form_.GetHwnd();
    // WM_MOUSEWHEEL carries screen coordinates: (−880, −680) minus the window origin (−900, −700)
    // gives (20, 20) in the client area, which is what the control receives.
    EXPECT_EQ(form_.WindowProc(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(-880, -680)), 0);
    EXPECT_EQ(control.at.x, 20);
    EXPECT_EQ(control.at.y, 20);
    g_calls.clear();
    // WM_MOUSEMOVE carries client coordinates, and both must keep their minus signs for (−20, −30)
    // to fall inside dragged's rectangle. Wheel, which the point misses, is told before dragged.
    EXPECT_EQ(form_.WindowProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(-20, -30)), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move wheel", "move dragged"}));
}

TEST(ResizeEdgeAt, FirstMatchingRowDecides) {
    struct Case {
        POINT point;
        int code;
        const wchar_t* cursor;
    } cases[] = {
        {{5, 5}, 4, IDC_SIZENWSE},    {{495, 295}, 8, IDC_SIZENWSE}, {{495, 5}, 5, IDC_SIZENESW},
        {{5, 295}, 7, IDC_SIZENESW},  {{3, 200}, 1, IDC_SIZEWE},     {{497, 200}, 2, IDC_SIZEWE},
        {{200, 3}, 3, IDC_SIZENS},    {{200, 297}, 6, IDC_SIZENS},   {{200, 150}, 0, nullptr},
        {{10, 10}, 4, IDC_SIZENWSE},  {{6, 200}, 0, nullptr},
    };
    for (auto& c : cases) {
        const ResizeEdge edge = ResizeEdgeAt(c.point, 500, 300);
        EXPECT_EQ(edge.code, c.code) << c.point.x << "," << c.point.y;
        EXPECT_EQ(edge.cursor, c.cursor) << c.point.x << "," << c.point.y;
    }
}

TEST_F(FormBase, BordersUnderButtonsAreNotForResizing) {
    CKVBaseControl button;
    button.typeName = L"CKVButton";
    button.rect = RECT{0, 150, 20, 250};
    form_.AddControl(&button);
    // (3,200) lies on the left border but inside a control whose typeName is CKVButton, so it is
    // not treated as a resize border; (3,100) on the same border, clear of the button, is.
    EXPECT_FALSE(form_.HandleResizeBorder(POINT{3, 200}, false));
    EXPECT_TRUE(form_.HandleResizeBorder(POINT{3, 100}, false));
    EXPECT_FALSE(form_.HandleResizeBorder(POINT{0, 0}, false));
    EXPECT_FALSE(form_.HandleResizeBorder(POINT{250, 150}, false));
}

}  // namespace
