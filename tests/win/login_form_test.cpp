// The background and login windows of a normal start, with the real browser control, against the
// reference operator: the error state, the buttons, the update's messages and the page's navigations.
#include "forms/form_login.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/core/web_url.h"
#include "base/folders.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "forms/messages.h"
#include "base/profile.h"
#include "base/shell.h"
#include "browser/script_call.h"
#include "tests/win/canvas.h"
#include "tests/win/control_events.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

constexpr wchar_t kNetworkError[] = L"检测到您的网络异常，点击这里重试！";
constexpr wchar_t kLoginClass[] = L"KivoFerryTest";

std::vector<std::wstring> g_loginOpened;

void RecordOpened(const std::wstring& url) { g_loginOpened.push_back(url); }

bool IsAbove(HWND window, HWND below) {
    for (HWND next = GetWindow(window, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
        if (next == below) return true;
    return false;
}

// Requests to take the login window out of the top-most band, which Windows (unlike wine) applies to its
// owner as well.
WNDPROC g_loginProcedure = nullptr;
int g_nonTopMostRequests = 0;

LRESULT CALLBACK CountNonTopMostRequests(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGING) {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!(position->flags & SWP_NOZORDER) && position->hwndInsertAfter == HWND_NOTOPMOST) ++g_nonTopMostRequests;
    }
    return CallWindowProcW(g_loginProcedure, window, message, wParam, lParam);
}

// The part of `url` after the host, as the server logs it.
std::string PathOf(const std::wstring& url) {
    std::string narrow(url.begin(), url.end());
    const size_t at = narrow.find('/', narrow.find("//") + 2);
    return narrow.substr(at);
}

class LoginForm : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring host = OperatorUrl(L"").substr(7);
        OverrideHostsForTesting(host);
        ModuleSetup setup = ModuleSetup::FromProcess();
        setup.commandLine = L"KivoFerry.exe";
        app_ = std::make_unique<CGlobalModule>(setup);
        app_->settings.instance = GetModuleHandleW(nullptr);
        wcscpy(app_->settings.title, L"Kivo游戏微端");
        wcscpy(app_->settings.windowClass, kLoginClass);
        RegisterWindowClass();
        g_loginOpened.clear();
        SetBrowserOpenerForTesting(&RecordOpened);
        ShowLauncherForms();
        // Beside the form, the test hears what the login view reports.
        Form().view.notifier.Subscribe(this, &LoginForm::OnViewNotify);
        // Without an HTML engine the login page never shows: the launcher lands in its error state.
        ASSERT_TRUE(PumpUntil([&] { return ErrorShown(); }));
    }

    void TearDown() override {
        if (app_) EndLauncher(app_, kLoginClass);
    }

    void OnViewNotify(unsigned code, uintptr_t, intptr_t) { heard_.push_back(code); }
    size_t Heard(unsigned code) const { return std::count(heard_.begin(), heard_.end(), code); }

    CFormLogin& Form() { return app_->formLogin; }
    HWND Login() { return app_->formLogin.GetHwnd(); }
    HWND Back() { return app_->formBack.GetHwnd(); }
    bool ErrorShown() { return IsWindowVisible(Login()) && Form().statusLabel.GetText() == kNetworkError; }

    void Click(POINT point) {
        const LPARAM at = MAKELPARAM(point.x, point.y);
        SendMessageW(Login(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(Login(), WM_LBUTTONUP, 0, at);
    }

    // How many requests for `path` the server has seen.
    static size_t Requests(const std::string& path) {
        size_t count = 0;
        for (const Json::Value& request : ServerRequests(path))
            if (request["path"].asString() == path) ++count;
        return count;
    }

    TestFolders folders_;
    MessageBoxRecorder boxes_;
    std::unique_ptr<CGlobalModule> app_;
    std::vector<unsigned> heard_;
};

TEST_F(LoginForm, AStartWhosePageCannotLoadShowsTheRetryTextCentredWithTheTaskbarButtonOnTheBackground) {
    EXPECT_EQ(ReadIniString(L"Error", L"ErrorUrl", L""), app_->settings.loginUrl);
    EXPECT_NE(app_->settings.loginUrl.find(L"&regtimes=1"), std::wstring::npos) << "a first run";
    EXPECT_GE(Requests(PathOf(app_->settings.loginUrl)), 1u) << "the login page was asked for";
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (HWND window : {Back(), Login()}) {
        const RECT frame = WindowRect(window);
        EXPECT_EQ(frame.left, (work.right - 1239) / 2);
        EXPECT_EQ(frame.top, (work.bottom - 791) / 2);
        EXPECT_EQ(frame.right - frame.left, 1239);
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        EXPECT_STREQ(text, L"Duskreach");
        EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
        EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    }
    EXPECT_TRUE(GetWindowLongW(Back(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_FALSE(GetWindowLongW(Back(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongW(Login(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(Login(), GW_OWNER), Back());
    COLORREF key = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(Login(), &key, nullptr, &flags));
    EXPECT_EQ(key, RGB(255, 128, 255));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    // The page is out of the way while the retry text shows.
    RECT view = WindowRect(Form().view.Window());
    MapWindowPoints(nullptr, Login(), reinterpret_cast<POINT*>(&view), 2);
    EXPECT_EQ(view.left, -100);
    EXPECT_EQ(view.right - view.left, 50);
    EXPECT_FALSE(app_->update->versionCheckStarted) << "only a shown page starts the version check";
}

TEST_F(LoginForm, WhenTopMostTheLoginWindowIsRaisedAboveTheBackgroundAndBothStayTopMost) {
    EXPECT_TRUE(IsAbove(Login(), Back()));
    app_->settings.topMost = 1;
    g_nonTopMostRequests = 0;
    g_loginProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Login(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountNonTopMostRequests)));
    Form().OnViewNotify(WN_NAVIGATE_ERROR, 0, reinterpret_cast<intptr_t>(&Form().view));
    SetWindowLongPtrW(Login(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_loginProcedure));
    EXPECT_EQ(g_nonTopMostRequests, 0);
    EXPECT_TRUE(IsTopMost(Back()));
    EXPECT_TRUE(IsTopMost(Login()));
    EXPECT_TRUE(IsAbove(Login(), Back()));
}

TEST_F(LoginForm, RetryingKeepsTheWindowsWhereTheUserMovedThem) {
    SetWindowPos(Back(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(WindowRect(Login()).left, 30) << "the login window follows the background";
    EXPECT_EQ(WindowRect(Login()).top, 40);
    const size_t before = Requests(PathOf(app_->settings.loginUrl));
    Click(POINT{600, 330});
    EXPECT_TRUE(Form().retried);
    EXPECT_EQ(Form().statusLabel.GetText(), L"正在检测您的网络环境，请稍后...");
    ASSERT_TRUE(PumpUntil([&] { return ErrorShown(); }));
    EXPECT_EQ(Requests(PathOf(app_->settings.loginUrl)), before + 1);
    for (HWND window : {Back(), Login()}) {
        EXPECT_EQ(WindowRect(window).left, 30);
        EXPECT_EQ(WindowRect(window).top, 40);
    }
    // Clicking the label again only retries while it shows the error.
    Form().statusLabel.SetText(L"正在检测您的网络环境，请稍后...", false);
    Form().retried = false;
    Click(POINT{600, 330});
    EXPECT_FALSE(Form().retried);
}

TEST_F(LoginForm, AfterAReloadNavigationErrorsNoLongerChangeTheWindow) {
    Form().statusLabel.SetText(L"", false);
    WriteIniString(L"Error", L"ErrorUrl", L"");
    std::wstring reloaded = app_->settings.loginUrl;
    reloaded.replace(reloaded.find(L"&regtimes=1"), 11, L"");
    const size_t errors = Heard(WN_NAVIGATE_ERROR);
    Click(POINT{1095, 514});  // the reload button
    EXPECT_TRUE(Form().reloading);
    EXPECT_EQ(Form().view.currentUrl, reloaded);
    ASSERT_TRUE(PumpUntil([&] { return Requests(PathOf(reloaded)) > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return Heard(WN_NAVIGATE_ERROR) > errors; })) << "the reloaded page failed too";
    EXPECT_EQ(Form().statusLabel.GetText(), L"");
    EXPECT_EQ(ReadIniString(L"Error", L"ErrorUrl", L""), L"");
}

TEST_F(LoginForm, ExitIsConfirmedWithNoAsTheDefault) {
    struct Case {
        const char* how;
        int answer;
    } cases[] = {{"close button", IDNO}, {"message 1230 from another process", IDNO},
                 {"close button", IDYES}, {"message 1230 from another process", IDYES}};
    for (const Case& c : cases) {
        if (!app_) SetUp();
        const size_t shown = boxes_.Shown().size();
        boxes_.Answer(c.answer);
        const bool byMessage = std::string(c.how) != "close button";
        if (byMessage) EXPECT_EQ(RunBuiltProgram(L"winctl.exe", L"post KivoFerryTest 1230"), 0u);
        else Click(POINT{1053, 123});
        PumpUntil([&] { return boxes_.Shown().size() > shown; });
        ASSERT_EQ(boxes_.Shown().size(), shown + 1) << c.how;
        const auto& box = boxes_.Shown().back();
        EXPECT_EQ(box.text, L"此操作將退出遊戲，是否繼續？");
        EXPECT_EQ(box.caption, L"提示");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
        EXPECT_EQ(box.owner, Login());
        // The answer is acted on before the box's caller returns.
        EXPECT_EQ(IsWindow(Login()) != FALSE, c.answer == IDNO) << c.how;
        if (c.answer == IDNO) {
            EXPECT_TRUE(ErrorShown()) << c.how << ": nothing changed";
        }
        TearDown();
    }
}

TEST_F(LoginForm, TheMinimiseButtonMinimisesTheBackground) {
    Click(POINT{1021, 126});
    // The owned login window goes with it on Windows; wine's unmanaged windows leave it be.
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(Back()) != FALSE; }));
    ShowWindow(Back(), SW_RESTORE);
}

TEST_F(LoginForm, DraggingEitherWindowBringsTheOtherAlong) {
    SetWindowPos(Back(), nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(WindowRect(Login()).left, 100);
    // The login window was dragged on its own; the background catches up at the next press.
    SetWindowPos(Login(), nullptr, 200, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    MSG press{Login(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {}};
    EXPECT_FALSE(Form().PreTranslate(press)) << "the press goes on to the window";
    EXPECT_EQ(WindowRect(Back()).left, 200);
    EXPECT_EQ(WindowRect(Back()).top, 80);
    MSG key{Form().view.Window(), WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_FALSE(Form().PreTranslate(key)) << "plain letters are not the page's business here";
}

TEST_F(LoginForm, TheUpdatesProgressAndStatusDriveTheBarAndTheLine) {
    static DWORD now = 0;
    Form().tickSource = [] { return now; };
    enum Kind { kStatus, kProgress };
    struct Step {
        DWORD tick;
        Kind kind;
        float value;  // fraction, or rate for a status
        float rate;
        const wchar_t* status;
        float bar;
        const wchar_t* line;
    } steps[] = {
        {1000, kStatus, 0, 1500, L"正在下载", 1.0f, L"正在下载  0.00%  1.50 MB/s"},
        {1100, kProgress, 0.5f, 1000, nullptr, 0.5f, L"正在下载  50.00%  1000.00 KB/s"},
        {1200, kProgress, 0.505f, 999.5f, nullptr, 0.5f, L"正在下载  50.50%  999.50 KB/s"},  // text only
        {1210, kProgress, 0.52f, 10, nullptr, 0.52f, L"正在下载  50.50%  999.50 KB/s"},     // 10 ms later
        {1220, kProgress, 1.7f, 0, nullptr, 1.0f, L"正在下载  100.00%  0.00 KB/s"},         // forced
        {1225, kProgress, -0.2f, 3, nullptr, 0.0f, L"正在下载  100.00%  0.00 KB/s"},
        {1230, kStatus, 0, 2.5f, L"正在解压", 0.0f, L"正在解压  0.00%  2.50 KB/s"},
        {1231, kProgress, 1.0f, 0, nullptr, 1.0f, L"正在解压  100.00%  0.00 KB/s"},
    };
    for (const Step& s : steps) {
        now = s.tick;
        if (s.kind == kStatus) app_->ShowUpdateStatus(s.status, s.rate);
        else app_->ShowUpdateProgress(s.value, s.rate);
        EXPECT_FLOAT_EQ(Form().progressBar.progress, s.bar) << s.tick;
        EXPECT_EQ(Form().progressLabel.GetText(), s.line) << s.tick;
    }
    // The update's news come only from this process's own road: the old message numbers, posted by
    // another process with whatever they carry, change nothing.
    for (UINT message : {WM_USER + 211, WM_USER + 212}) PostMessageW(Login(), message, 0x1234, 0x3F800000);
    PumpPending();
    EXPECT_EQ(Form().progressLabel.GetText(), steps[std::size(steps) - 1].line);
    EXPECT_FLOAT_EQ(Form().progressBar.progress, steps[std::size(steps) - 1].bar);
}

// The progress line as the label draws it, after a status and a progress at 45% and 1.2 MB/s.
class ProgressLine {
public:
    ProgressLine(CGlobalModule& app, const std::wstring& status) : label_(app.formLogin.progressLabel) {
        app.formLogin.tickSource = nullptr;
        app.ShowUpdateProgress(0.45f, 1200);
        app.ShowUpdateStatus(status, 1200);  // shown at once
        label_.Paint(drawn_.dc);
    }
    // The brightness of each pixel in the `width` columns left of the label's right edge.
    std::vector<int> RightEnd(int width) const {
        const RECT r = label_.rect;
        std::vector<int> pixels;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.right - width; x < r.right; ++x) pixels.push_back(Brightness(drawn_.At(x, y)));
        return pixels;
    }
    // How many pixels of the label's text lie on the canvas, and as many of the text drawn unclipped.
    int Lit() const { return CountLit(drawn_); }
    int LitUnclipped() const {
        Canvas whole(kWidth, kHeight);
        const UniqueSelection font = SelectInto(whole.dc, label_.font.get());
        SetBkMode(whole.dc, TRANSPARENT);
        SetTextColor(whole.dc, label_.textColour);
        RECT area = label_.rect;
        DrawTextW(whole.dc, label_.GetText().c_str(), -1, &area, label_.format | DT_NOCLIP);
        return CountLit(whole);
    }

private:
    static constexpr int kWidth = 1100, kHeight = 600;
    static int Brightness(const Bgra& pixel) { return pixel.r + pixel.g + pixel.b; }
    static int CountLit(const Canvas& canvas) {
        int count = 0;
        for (int y = 520; y < kHeight; ++y)
            for (int x = 700; x < kWidth; ++x) count += Brightness(canvas.At(x, y)) != 0;
        return count;
    }

    CKVLabel& label_;
    Canvas drawn_{kWidth, kHeight};
};

TEST_F(LoginForm, ALongFileNameIsCutInItsMiddleAndTheFiguresStayWhole) {
    // The figures' own pixels: the line with no file name, right-aligned in the label. A longer line
    // ends with the same pixels.
    const int figuresWidth = 100;  // "45.00%  1.20 MB/s" and more, at the label's font
    const std::vector<int> figures = ProgressLine(*app_, L"").RightEnd(figuresWidth);
    ASSERT_NE(std::count(figures.begin(), figures.end(), 0), static_cast<long>(figures.size())) << "text was drawn";
    for (const std::wstring& name : std::vector<std::wstring>{L"zuRelease/res/scene/map_0012.pak",
                                    L"zuRelease/res/scene/" + std::wstring(200, L'x') + L"/map_0012.pak"}) {
        const ProgressLine line(*app_, name);
        EXPECT_TRUE(line.RightEnd(figuresWidth) == figures) << Utf8Of(name);
    }
}

TEST_F(LoginForm, TheProgressLineKeepsEveryPixelOfItsLastGlyph) {
    const ProgressLine line(*app_, L"正在下载");
    ASSERT_GT(line.LitUnclipped(), 0);
    EXPECT_EQ(line.Lit(), line.LitUnclipped());
}

TEST_F(LoginForm, ExeLinksOpenInTheSystemBrowserAndTheLoginPageStays) {
    const std::string marker = UniqueMarker();
    const std::wstring url = OperatorUrl(L"/files/setup.exe?") + std::wstring(marker.begin(), marker.end());
    Form().view.Navigate(url);
    ASSERT_TRUE(PumpUntil([&] { return !g_loginOpened.empty(); }));
    PumpAWhile();
    EXPECT_EQ(g_loginOpened, std::vector<std::wstring>{url});
    EXPECT_TRUE(ServerRequests(marker).empty()) << "the view never loads it";
    EXPECT_EQ(app_->formThirdLogin, nullptr);
}

TEST_F(LoginForm, ASocialAccountLinkInANewWindowOpensTheSocialAccountWindowInstead) {
    HWND previous = nullptr;
    for (const wchar_t* otype : {L"weibo", L"qq"}) {
        const std::wstring url = OperatorUrl(L"/zu2/wd_thirdlogin?otype=") + otype + L"&server_id=9";
        // What the view does with a new-window request: it takes the navigation over and reports it.
        Form().view.newWindowPending = true;
        Form().view.Navigate(url);
        ASSERT_TRUE(PumpUntil([&] {
            return app_->formThirdLogin && app_->formThirdLogin->GetHwnd() != previous &&
                   IsWindowVisible(app_->formThirdLogin->GetHwnd());
        })) << otype;
        EXPECT_TRUE(g_loginOpened.empty());
        EXPECT_EQ(Form().otype, otype);
        EXPECT_EQ(Form().serverId, L"9");
        EXPECT_EQ(Form().thirdLoginUrl, url);
        // A second request closes the first window before the new one is made.
        if (previous) {
            EXPECT_FALSE(IsWindow(previous));
        }
        previous = app_->formThirdLogin->GetHwnd();
    }
}

// An advert's frame inside the login page, or a page the player went on to, tries what only the
// operator's page may: a game login from hosts of its choosing, a repair, a program, new windows.
TEST_F(LoginForm, NeitherAFrameNorAForeignPageStartsAnUpdateRepairsOrOpensAnything) {
    const std::string marker = UniqueMarker();
    const std::wstring hosts = UrlHost(app_->settings.loginUrl) + L"/" + std::wstring(marker.begin(), marker.end());
    const std::wstring query = std::wstring(marker.begin(), marker.end());
    const std::wstring acting[] = {
        OperatorUrl(L"/zu2/gamelogin?loginType=100&f_ip=") + hosts + L"&server_id=1",
        OperatorUrl(L"/zu2/gamelogin?loginType=100&debugmode=1&f_ip=") + hosts,
        OperatorUrl(L"/zu2/launcher?loginType=4&f_ip=") + hosts,
        OperatorUrl(L"/files/setup.exe?") + query,
    };
    ASSERT_TRUE(CreateDirectories(app_->update->gameDir));
    WriteFileBytes(app_->update->gameDir + L"keep.txt", "the player's game");
    ControlEvents control(Form().view.Browser());
    ASSERT_TRUE(control.Sink());
    IDispatch* top = Form().view.Browser();
    heard_.clear();
    for (IDispatch* who : {static_cast<IDispatch*>(control.Sink()), top}) {
        // First a frame of the login page; then a foreign page that became the top-level document.
        if (who == top) control.Complete(DISPID_NAVIGATECOMPLETE2, top, L"http://ads.example/landing.html");
        for (const std::wstring& url : acting)
            EXPECT_EQ(control.BeforeNavigate(who, url.c_str()), VARIANT_TRUE) << std::string(url.begin(), url.end());
        // The frame asks for a window in its own name, the foreign page in the login page's.
        const std::wstring social = OperatorUrl(L"/zu2/wd_thirdlogin?otype=qq&") + query;
        const std::wstring context = who == top ? app_->settings.loginUrl : L"http://ads.example/frame.html";
        EXPECT_EQ(control.NewWindow(social.c_str(), context.c_str()), VARIANT_TRUE);
    }
    EXPECT_FALSE(app_->update->updating);
    ASSERT_TRUE(PumpUntilDownloadsEnd());
    PumpAWhile();
    EXPECT_TRUE(ServerRequests("/" + marker + "/").empty()) << "nothing was fetched from the named hosts";
    EXPECT_TRUE(FileExists(app_->update->gameDir + L"keep.txt")) << "the game folder is still there";
    EXPECT_TRUE(g_loginOpened.empty());
    EXPECT_EQ(app_->formThirdLogin, nullptr);
    for (unsigned code : {WN_OPEN_EXTERNAL, WN_GAME_LOGIN, WN_GAME_LOGIN_DEBUG, WN_REPAIR}) EXPECT_EQ(Heard(code), 0u);
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(LoginForm, AGameWindowRequestedFromAnotherProcessReplacesTheLoginScreenUntilItCloses) {
    ASSERT_EQ(RunBuiltProgram(L"winctl.exe", L"post KivoFerryTest 1224"), 0u);
    ASSERT_TRUE(PumpUntil([&] { return app_->formGame && IsWindowVisible(app_->formGame->GetHwnd()); }));
    PumpPending();  // both windows got the request: still one game window
    EXPECT_FALSE(IsWindowVisible(Login()));
    EXPECT_FALSE(IsWindowVisible(Back()));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT frame = WindowRect(app_->formGame->GetHwnd());
    EXPECT_EQ(frame.right - frame.left, work.right);
    std::wstring reloaded = app_->settings.loginUrl;
    reloaded.replace(reloaded.find(L"&regtimes=1"), 11, L"");
    PostMessageW(app_->formGame->GetHwnd(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !app_->formGame; }));
    EXPECT_TRUE(IsWindowVisible(Login()));
    EXPECT_TRUE(IsWindowVisible(Back()));
    EXPECT_TRUE(Form().reloading);
    EXPECT_EQ(Form().view.currentUrl, reloaded);
}

TEST_F(LoginForm, AShownPageMovesTheViewIntoPlaceStartsTheVersionCheckAndCountsTheActivation) {
    // Wine cannot show a page; these are the notifications a shown page raises.
    const intptr_t source = reinterpret_cast<intptr_t>(&Form().view);
    Form().OnViewNotify(WN_FIRST_PAGE_SHOWN, 0, source);
    RECT view = WindowRect(Form().view.Window());
    MapWindowPoints(nullptr, Login(), reinterpret_cast<POINT*>(&view), 2);
    EXPECT_EQ(view.left, 405);
    EXPECT_EQ(view.top, 140);
    EXPECT_EQ(view.right - view.left, 625);
    EXPECT_EQ(view.bottom - view.top, 384);
    EXPECT_TRUE(app_->update->versionCheckStarted);
    Form().OnViewNotify(WN_DOCUMENT_COMPLETE, 0, source);
    Form().OnViewNotify(WN_DOCUMENT_COMPLETE, 0, source);
    EXPECT_EQ(ReadIniInt(L"Common", L"ActiveCount", 0), 1);
    // Two completed pages, one active report.
    const std::wstring guid = ReadIniString(L"Install", L"GUID", L"");
    const std::string marker = "&ext_4=" + std::string(guid.begin(), guid.end()) + "&";
    ASSERT_TRUE(PumpUntil([&] { return !ServerRequests(marker).empty(); }));
    ASSERT_TRUE(PumpUntilDownloadsEnd());
    ASSERT_EQ(ServerRequests(marker).size(), 1u);
    EXPECT_NE(ServerRequests(marker)[0]["path"].asString().find("&ext_1=5&"), std::string::npos);
    // Once reloading, shown pages and errors leave the window alone.
    Form().reloading = true;
    Form().OnViewNotify(WN_NAVIGATE_ERROR, 0, source);
    MapWindowPoints(nullptr, Login(), reinterpret_cast<POINT*>(&(view = WindowRect(Form().view.Window()))), 2);
    EXPECT_EQ(view.left, 405);
}

TEST(ThirdLoginResultText, StyledJsonWithTheKeysInAscendingOrder) {
    EXPECT_EQ(ThirdLoginResultText("a", "b", ""),
              L"{\n   \"gameurl\" : \"\",\n   \"loginaccount\" : \"b\",\n   \"thirdlogin\" : \"a\"\n}\n");
}

}  // namespace
