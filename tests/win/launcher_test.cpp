// The run modes in this process: the real forms, window class and message loop.
#include "app/launcher.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/global_module.h"
#include "base/profile.h"
#include "tests/win/test_support.h"

namespace {

class Launcher : public ::testing::Test {
protected:
    // Builds the application object for one start and prepares what wWinMain would.
    CGlobalModule& StartWith(const std::wstring& arguments) {
        app_ = std::make_unique<CGlobalModule>(Setup(arguments));
        app_->settings.instance = GetModuleHandleW(nullptr);
        wcscpy(app_->settings.title, L"Kivo游戏微端");
        wcscpy(app_->settings.windowClass, L"KivoFerryTest");
        RegisterWindowClass();
        return *app_;
    }

    // Runs the launcher (or just its loop); `whileRunning` is called once from inside the loop as soon as
    // the windows have come into view, or when a loop that should end by itself has not (a hang).
    int RunWith(std::function<void()> whileRunning, int (*run)() = RunLauncher) {
        pending_ = std::move(whileRunning);
        started_ = GetTickCount64();
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &Launcher::OnTimer);
        const int result = run();
        KillTimer(nullptr, timer);
        pending_ = nullptr;
        return result;
    }

    void TearDown() override {
        app_.reset();
        UnregisterClassW(L"KivoFerryTest", GetModuleHandleW(nullptr));
    }

    static ModuleSetup Setup(const std::wstring& arguments) {
        ModuleSetup setup = ModuleSetup::FromProcess();
        setup.commandLine = L"KivoFerry.exe" + arguments;
        return setup;
    }

    static bool InView() {
        RECT frame{};
        const HWND back = App().formBack.GetHwnd();
        return back && GetWindowRect(back, &frame) && frame.left > -2000;
    }

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
        if (!InView() && GetTickCount64() - started_ < static_cast<ULONGLONG>(kHangMs)) return;
        KillTimer(nullptr, id);
        if (pending_) std::exchange(pending_, nullptr)();
    }

    static inline std::function<void()> pending_;
    static inline ULONGLONG started_ = 0;
    TestFolders folders_;
    std::unique_ptr<CGlobalModule> app_;
};

TEST_F(Launcher, NormalStartShowsBothFormsOffScreenWithoutTaskbarButtonsUntilThePageDecides) {
    CGlobalModule& app = StartWith(L"");
    ShowLauncherForms();
    for (HWND window : {app.formBack.GetHwnd(), app.formLogin.GetHwnd()}) {
        ASSERT_TRUE(IsWindowVisible(window));
        const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
        EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
        EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
        EXPECT_FALSE(IsTopMost(window));
        RECT frame;
        GetWindowRect(window, &frame);
        EXPECT_EQ(frame.left, -2000);
        EXPECT_EQ(frame.right - frame.left, 1239);
        EXPECT_EQ(frame.bottom - frame.top, 791);
    }
    // The page cannot load here: the error state brings both into view, and closing ends the loop with 0.
    const int result = RunWith([&] {
        RECT frame;
        GetWindowRect(app.formBack.GetHwnd(), &frame);
        EXPECT_GT(frame.left, -2000);
        app.formLogin.Close();
    }, RunMessageLoop);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(IsWindow(app.formLogin.GetHwnd()));
}

TEST_F(Launcher, TopMostOnlyWhenConfiguredAsExactlyOne) {
    for (const wchar_t* value : {L"1", L"2"}) {
        WriteIniString(L"Common", L"TopMost", value);
        CGlobalModule& app = StartWith(L"");
        bool topMost = false;
        RunWith([&] {
            topMost = IsTopMost(app.formBack.GetHwnd()) && IsTopMost(app.formLogin.GetHwnd());
            app.formLogin.Close();
        });
        EXPECT_EQ(topMost, std::wstring(value) == L"1") << value;
        TearDown();
    }
}

TEST_F(Launcher, ModesWithoutWindowsEndOnTheirOwnWithExitCodeZero) {
    for (const wchar_t* arguments : {L" /ShowDeskTop", L" /setupsucc", L" /uninstallsucc"}) {
        CGlobalModule& app = StartWith(arguments);
        bool ranLoop = false;
        // A fallback close keeps a broken mode from hanging the test.
        const int result = RunWith([&] {
            ranLoop = true;
            app.formLogin.Close();
        });
        EXPECT_EQ(result, 0) << arguments;
        EXPECT_FALSE(ranLoop) << arguments << " should end before anyone closes it";
        EXPECT_FALSE(IsWindow(app.formLogin.GetHwnd())) << arguments;
        EXPECT_EQ(app.formBack.GetHwnd(), nullptr) << arguments;
        TearDown();
    }
}

}  // namespace
