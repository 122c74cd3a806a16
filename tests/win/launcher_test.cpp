// The run modes in this process: the real forms, window class and message loop.
#include "app/launcher.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/global_module.h"
#include "app/profile.h"
#include "tests/win/test_support.h"

namespace {

class Launcher : public ::testing::Test {
protected:
    // Builds the application object for one start and prepares what wWinMain would.
    CGlobalModule& StartWith(const std::wstring& arguments) {
        app_ = std::make_unique<CGlobalModule>(Setup(arguments));
        app_->instance = GetModuleHandleW(nullptr);
        wcscpy(app_->title, L"Kivo游戏微端");
        wcscpy(app_->windowClass, L"KivoFerryTest");
        RegisterWindowClass();
        return *app_;
    }

    // Runs the launcher; `whileRunning` is called once from inside its message loop.
    int RunWith(std::function<void()> whileRunning) {
        pending_ = std::move(whileRunning);
        const UINT_PTR timer = SetTimer(nullptr, 0, 300, &Launcher::OnTimer);
        const int result = RunLauncher();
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

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (pending_) std::exchange(pending_, nullptr)();
    }

    static inline std::function<void()> pending_;
    TestFolders folders_;
    std::unique_ptr<CGlobalModule> app_;
};

bool IsTopMost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

TEST_F(Launcher, NormalStartShowsBothFormsInViewWithoutTaskbarButtons) {
    CGlobalModule& app = StartWith(L"");
    bool checked = false;
    const int result = RunWith([&] {
        for (HWND window : {app.formBack.Window(), app.formLogin.Window()}) {
            ASSERT_TRUE(IsWindowVisible(window));
            const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
            EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
            EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
            EXPECT_FALSE(IsTopMost(window));
            RECT frame;
            GetWindowRect(window, &frame);
            EXPECT_EQ(frame.right - frame.left, 1239);
            EXPECT_EQ(frame.bottom - frame.top, 791);
            EXPECT_GT(frame.left, -2000) << "moved into view once the page is ready";
        }
        wchar_t title[100];
        GetWindowTextW(app.formLogin.Window(), title, 100);
        EXPECT_STREQ(title, L"Kivo游戏微端");
        checked = true;
        app.formLogin.Close();
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(IsWindow(app.formLogin.Window()));
}

TEST_F(Launcher, TopMostOnlyWhenConfiguredAsExactlyOne) {
    for (const wchar_t* value : {L"1", L"2"}) {
        WriteIniString(L"Common", L"TopMost", value);
        CGlobalModule& app = StartWith(L"");
        bool topMost = false;
        RunWith([&] {
            topMost = IsTopMost(app.formBack.Window()) && IsTopMost(app.formLogin.Window());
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
        EXPECT_FALSE(IsWindow(app.formLogin.Window())) << arguments;
        EXPECT_EQ(app.formBack.Window(), nullptr) << arguments;
        TearDown();
    }
}

}  // namespace
