// The game window as another process asks for it: over the work area in place of the login screen, its
// title strip and buttons, the tools and tray menus, its links and page events, and the login screen
// coming back when it goes.
#include "forms/form_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "forms/messages.h"
#include "base/profile.h"
#include "base/shell.h"
#include "tests/win/canvas.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

constexpr wchar_t kClass[] = L"KivoFerryGame";

std::vector<std::wstring> g_opened;
WNDPROC g_gameProcedure = nullptr;
std::vector<WPARAM> g_sysCommands;

// Stands in front of the game window's procedure and keeps its system commands (a drag) for the test.
LRESULT CALLBACK KeepSysCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SYSCOMMAND) return CallWindowProcW(g_gameProcedure, window, message, wParam, lParam);
    g_sysCommands.push_back(wParam);
    return 0;
}

RECT WorkArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

POINT Centre(const CKVBaseControl& control) {
    return POINT{(control.rect.left + control.rect.right) / 2, (control.rect.top + control.rect.bottom) / 2};
}

// Whether `image` holds the pixels of skin picture `id`.
bool ShowsPicture(const CImage& image, int id) {
    CImage expected;
    LoadPngResource(expected, GetModuleHandleW(nullptr), id, 0);
    if (image.IsNull() || expected.IsNull() || image.Width() != expected.Width() || image.Height() != expected.Height())
        return false;
    for (int y = 0; y < image.Height(); ++y)
        if (std::memcmp(image.Bits() + y * image.Pitch(), expected.Bits() + y * expected.Pitch(), image.Width() * 4))
            return false;
    return true;
}

// Whether the shell holds the tray icon `id` of `window`: only an existing icon can be modified.
bool TrayIconExists(HWND window, UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Chooses an item of the next pop-up menu by its keys, from another thread while the menu holds the
// window's: `downs` presses of the down arrow, then Enter. Keeps where the menu appeared.
class MenuChooser {
public:
    explicit MenuChooser(int downs) : thread_([this, downs] { Choose(downs); }) {}
    // Once the menu's owner has gone on, no menu of it is left to choose from.
    ~MenuChooser() {
        done_ = true;
        thread_.join();
    }

    RECT shownAt{};
    std::atomic<bool> found{false};

private:
    // Menus that have closed may leave hidden windows of the class behind; other programs have their own.
    static HWND ShownMenu() {
        HWND menu = nullptr;
        DWORD process = 0;
        while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr)
            if (IsWindowVisible(menu) && GetWindowThreadProcessId(menu, &process) && process == GetCurrentProcessId())
                return menu;
        return nullptr;
    }

    void Choose(int downs) {
        HWND menu = nullptr;
        WaitUntil([&] { return (menu = ShownMenu()) != nullptr || done_; });
        if (!menu) return;
        GetWindowRect(menu, &shownAt);
        found = true;
        for (int i = 0; i < downs; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    }

    std::atomic<bool> done_{false};
    std::thread thread_;
};

class GameForm : public ::testing::Test {
protected:
    void SetUp() override {
        OverrideHostsForTesting(OperatorUrl(L"").substr(7));
        pageMarker_ = UniqueMarker();
        WriteIniString(L"Common", L"GamePage", OperatorUrl(L"/zu2/game?") + Wide(pageMarker_));
        ModuleSetup setup = ModuleSetup::FromProcess();
        setup.commandLine = L"KivoFerry.exe";
        app_ = std::make_unique<CGlobalModule>(setup);
        app_->settings.instance = GetModuleHandleW(nullptr);
        wcscpy(app_->settings.windowClass, kClass);
        RegisterWindowClass();
        g_opened.clear();
        SetBrowserOpenerForTesting([](const std::wstring& url) { g_opened.push_back(url); });
        ShowLauncherForms();
        // Without an HTML engine the login page ends in the error state, which shows the login screen.
        ASSERT_TRUE(PumpUntil([&] {
            return IsWindowVisible(Login()) && !app_->formLogin.statusLabel.GetText().empty();
        }));
        ASSERT_EQ(RunBuiltProgram(L"winctl.exe", std::wstring(L"post ") + kClass + L" 1224"), 0u);
        ASSERT_TRUE(PumpUntil([&] { return app_->formGame && IsWindowVisible(Game()); }));
        PumpPending();  // the request went to both launcher windows
    }

    void TearDown() override { EndLauncher(app_, kClass); }

    CFormGame& Form() { return *app_->formGame; }
    HWND Game() { return app_->formGame->GetHwnd(); }
    HWND Login() { return app_->formLogin.GetHwnd(); }
    HWND Back() { return app_->formBack.GetHwnd(); }

    void Press(UINT message, POINT at) { SendMessageW(Game(), message, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
    void Click(const CKVBaseControl& control) {
        Press(WM_LBUTTONDOWN, Centre(control));
        Press(WM_LBUTTONUP, Centre(control));
    }

    // The controls where a client area of `width` x `height` puts them.
    void ExpectLayout(int W, int H) {
        CFormGame& f = Form();
        const struct {
            const char* name;
            const CKVBaseControl& control;
            RECT rect;
        } expected[] = {
            {"title strip", f.titleStrip, {0, 0, W, 27}},
            {"close", f.closeButton, {W - 28, 1, W, 28}},
            {"maximise", f.maximizeButton, {W - 55, 1, W - 28, 28}},
            {"minimise", f.minimizeButton, {W - 83, 1, W - 55, 28}},
            {"tray", f.trayButton, {W - 110, 1, W - 83, 28}},
            {"menu", f.menuButton, {W - 168, 5, W - 130, 23}},
            {"customer service", f.serviceButton, {W - 211, 5, W - 173, 23}},
            {"gift card", f.giftCardButton, {W - 254, 5, W - 216, 23}},
            {"official site", f.officialSiteButton, {W - 297, 5, W - 259, 23}},
            {"recharge", f.rechargeButton, {W - 340, 5, W - 302, 23}},
            {"logo", f.logo, {5, 2, 30, 25}},
            {"caption", f.captionLabel, {40, 5, 340, 25}},
        };
        for (const auto& e : expected)
            EXPECT_TRUE(SameRect(e.control.rect, e.rect)) << e.name << " at " << Describe(e.control.rect);
        RECT view = WindowRect(f.view.Window());
        MapWindowPoints(nullptr, Game(), reinterpret_cast<POINT*>(&view), 2);
        EXPECT_TRUE(SameRect(view, RECT{0, 27, W, H})) << "view at " << Describe(view);
    }

    // The login screen is back with a fresh page (without the first run's mark).
    void ExpectLoginScreenBack() {
        ASSERT_TRUE(PumpUntil([&] { return !app_->formGame; }));
        EXPECT_TRUE(IsWindowVisible(Login()));
        EXPECT_TRUE(IsWindowVisible(Back()));
        std::wstring reloaded = app_->settings.loginUrl;
        reloaded.replace(reloaded.find(L"&regtimes=1"), 11, L"");
        EXPECT_TRUE(app_->formLogin.reloading);
        EXPECT_EQ(app_->formLogin.view.currentUrl, reloaded);
    }

    size_t PageLoads() { return ServerRequests(pageMarker_).size(); }

    TestFolders folders_;
    MessageBoxRecorder boxes_;
    std::unique_ptr<CGlobalModule> app_;
    std::string pageMarker_;
};

TEST_F(GameForm, ARequestFromAnotherProcessShowsItOverTheWorkAreaInPlaceOfTheLoginScreen) {
    EXPECT_FALSE(IsWindowVisible(Login()));
    EXPECT_FALSE(IsWindowVisible(Back()));
    const RECT work = WorkArea();
    EXPECT_TRUE(SameRect(WindowRect(Game()), RECT{0, 0, work.right, work.bottom})) << Describe(WindowRect(Game()));
    EXPECT_TRUE(Form().maximized);
    const LONG style = GetWindowLongW(Game(), GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX), WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    EXPECT_FALSE(GetWindowLongW(Game(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(GetWindow(Game(), GW_OWNER), nullptr);
    wchar_t text[64] = {};
    GetWindowTextW(Game(), text, 64);
    EXPECT_STREQ(text, L"Duskreach");
    EXPECT_EQ(Form().captionLabel.GetText(), L"Duskreach");
    EXPECT_EQ(Form().captionLabel.textColour, 0x00FFFFu);
    ExpectLayout(work.right, work.bottom);
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    for (const CKVButton* button : {&Form().closeButton, &Form().minimizeButton, &Form().maximizeButton,
                                    &Form().trayButton, &Form().menuButton, &Form().giftCardButton,
                                    &Form().officialSiteButton, &Form().rechargeButton, &Form().serviceButton})
        EXPECT_EQ(button->cursor, hand);
    // The page Ferry.ini names.
    EXPECT_EQ(Form().view.currentUrl, OperatorUrl(L"/zu2/game?") + Wide(pageMarker_));
    EXPECT_TRUE(PumpUntil([&] { return PageLoads() > 0; }));
    // A second request brings the open window forward rather than making another.
    const HWND first = Game();
    ShowWindow(first, SW_MINIMIZE);
    ASSERT_EQ(RunBuiltProgram(L"winctl.exe", std::wstring(L"post ") + kClass + L" 1224"), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !IsIconic(first); }));
    EXPECT_EQ(Game(), first);
}

TEST_F(GameForm, TheWindowButtonsAreRoundAndStayAboveTheStripsLineAndThePage) {
    // Drawn as the window draws them, in every look: nothing on the strip's last row (its gold line) or
    // below it, where the page begins; round like the other windows' buttons, so a square's corner is
    // clear.
    CFormGame& f = Form();
    const int strip = f.titleStrip.rect.bottom;
    for (CKVButton* button : {&f.closeButton, &f.maximizeButton, &f.minimizeButton, &f.trayButton}) {
        for (int state : {0, 1}) {  // normal, hover
            for (bool checked : {false, true}) {
                if (checked && button != &f.maximizeButton) continue;
                button->checked = checked;
                button->SetState(state, false);
                button->SetState(4, false);  // the look again, for the checked flag
                Canvas canvas(f.titleStrip.rect.right, strip + 10);
                button->Paint(canvas.dc);
                const RECT r = button->rect;
                for (int y = strip - 1; y < strip + 10; ++y)
                    for (int x = r.left; x < r.right; ++x)
                        ASSERT_EQ(canvas.At(x, y).a, 0) << button->rect.left << " state " << state << " at " << x << "," << y;
                EXPECT_EQ(canvas.At(r.left + 3, r.top + 3).a, 0) << "round, at " << r.left;
                EXPECT_GT(canvas.At((r.left + r.right) / 2, (r.top + r.bottom) / 2 - 1).a, 200) << "drawn, at " << r.left;
            }
        }
        button->checked = false;
        button->SetState(0, false);
        button->SetState(4, false);
    }
}

TEST_F(GameForm, TheLinksNamesHaveRoomInTheirPills) {
    // The name's pixels are where the pill drawn with its name differs from the pill alone; they keep
    // clear of the pill's ring above, below and at the sides.
    for (CKVButton* link : {&Form().rechargeButton, &Form().officialSiteButton, &Form().giftCardButton,
                            &Form().serviceButton}) {
        const RECT r = link->rect;
        const std::wstring name = link->GetText();
        Canvas named(r.right, r.bottom);
        link->Paint(named.dc);
        link->SetText(L"", false);
        Canvas bare(r.right, r.bottom);
        link->Paint(bare.dc);
        link->SetText(name, false);
        RECT ink{r.right, r.bottom, r.left, r.top};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const Bgra a = named.At(x, y), b = bare.At(x, y);
                if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
                ink = RECT{std::min(ink.left, static_cast<LONG>(x)), std::min(ink.top, static_cast<LONG>(y)),
                           std::max(ink.right, static_cast<LONG>(x + 1)), std::max(ink.bottom, static_cast<LONG>(y + 1))};
            }
        ASSERT_LT(ink.left, ink.right) << Utf8Of(name) << " is drawn";
        EXPECT_GE(ink.top - r.top, 3) << Utf8Of(name) << " at " << Describe(ink);
        EXPECT_GE(r.bottom - ink.bottom, 3) << Utf8Of(name) << " at " << Describe(ink);
        EXPECT_GE(ink.left - r.left, 7) << Utf8Of(name) << " at " << Describe(ink);
        EXPECT_GE(r.right - ink.right, 7) << Utf8Of(name) << " at " << Describe(ink);
    }
}

TEST_F(GameForm, TheMaximiseButtonAndDoubleClicksOnTheTitleToggleBetweenWorkAreaAndCentredSize) {
    const RECT work = WorkArea();
    const RECT centred{(work.right - 1250) / 2, (work.bottom - 700) / 2, (work.right - 1250) / 2 + 1250,
                       (work.bottom - 700) / 2 + 700};
    const RECT full{0, 0, work.right, work.bottom};
    const POINT strip{700, 12}, caption = Centre(Form().captionLabel), logo = Centre(Form().logo);
    const struct {
        const char* how;
        const POINT* doubleClickAt;  // none: a click on the maximise button
        bool maximizedAfter;
    } steps[] = {{"button", nullptr, false}, {"button", nullptr, true}, {"strip", &strip, false},
                 {"caption", &caption, true}, {"logo", &logo, false}, {"strip", &strip, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        if (step.doubleClickAt) Press(WM_LBUTTONDBLCLK, *step.doubleClickAt);
        else Click(Form().maximizeButton);
        EXPECT_EQ(Form().maximized, step.maximizedAfter);
        const RECT frame = WindowRect(Game());
        EXPECT_TRUE(SameRect(frame, step.maximizedAfter ? full : centred)) << Describe(frame);
        RECT client{};
        GetClientRect(Game(), &client);
        ExpectLayout(client.right, client.bottom);
        // Away from the button, it shows what a click would do: restore (205) or maximise (209).
        Press(WM_MOUSEMOVE, POINT{700, 300});
        EXPECT_TRUE(ShowsPicture(Form().maximizeButton.current, step.maximizedAfter ? 205 : 209));
        Press(WM_MOUSEMOVE, Centre(Form().maximizeButton));
        EXPECT_TRUE(ShowsPicture(Form().maximizeButton.current, step.maximizedAfter ? 206 : 210));
    }
    // A double-click on a button is no double-click on the title.
    Press(WM_LBUTTONDBLCLK, Centre(Form().menuButton));
    EXPECT_TRUE(Form().maximized);
}

TEST_F(GameForm, OnlyARestoredWindowIsDraggedByItsTitle) {
    g_sysCommands.clear();
    g_gameProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Game(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepSysCommands)));
    const struct {
        bool maximized;
        const char* name;
        const CKVBaseControl& control;
        bool drags;
    } cases[] = {
        {true, "strip", Form().titleStrip, false}, {false, "strip", Form().titleStrip, true},
        {false, "caption", Form().captionLabel, true}, {false, "logo", Form().logo, true},
        {false, "close button", Form().closeButton, false},
    };
    for (const auto& c : cases) {
        if (Form().maximized != c.maximized) Form().ToggleMaximized();
        g_sysCommands.clear();
        Press(WM_LBUTTONDOWN, Centre(c.control));
        Press(WM_LBUTTONUP, Centre(Form().titleStrip));
        EXPECT_EQ(g_sysCommands, c.drags ? std::vector<WPARAM>{0xF011} : std::vector<WPARAM>{})
            << c.name << (c.maximized ? " maximised" : " restored");
    }
    SetWindowLongPtrW(Game(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_gameProcedure));
    // Minimised and back, the window is laid out as before.
    Click(Form().minimizeButton);
    EXPECT_TRUE(IsIconic(Game()));
    ShowWindow(Game(), SW_RESTORE);
    PumpPending();
    ExpectLayout(1250, 700);
}

TEST_F(GameForm, TheToolsMenuSwitchesRunAtLogonAndClearsTheCache) {
    const bool before = IsRunAtLogon();
    SetAutorun(false);
    auto checked = [&] {
        const UniqueMenu menu = Form().LoadToolsMenu();
        return (GetMenuState(GetSubMenu(menu.get(), 0), IDM_TOOLS_AUTORUN, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    EXPECT_FALSE(checked());
    {
        // The real menu, under the menu button, choosing its second item.
        MenuChooser chooser(2);
        Click(Form().menuButton);
        ASSERT_TRUE(chooser.found);
        POINT corner{Form().menuButton.rect.left, Form().menuButton.rect.bottom};
        ClientToScreen(Game(), &corner);
        EXPECT_EQ(chooser.shownAt.left, corner.x);
        EXPECT_EQ(chooser.shownAt.top, corner.y);
    }
    EXPECT_TRUE(IsRunAtLogon());
    EXPECT_TRUE(checked());
    Form().RunToolsCommand(IDM_TOOLS_AUTORUN);
    EXPECT_FALSE(IsRunAtLogon()) << "twice leaves the Run key as it was";
    SetAutorun(before);

    const std::wstring cached = OperatorUrl(L"/cached/") + std::to_wstring(GetTickCount());
    ASSERT_TRUE(AddToUrlCache(cached));
    Form().RunToolsCommand(IDM_TOOLS_CLEAR_CACHE);
    EXPECT_FALSE(InUrlCache(cached));
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, L"缓存清理完毕！");
    EXPECT_EQ(boxes_.Shown()[0].caption, L"提示");
    EXPECT_EQ(boxes_.Shown()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes_.Shown()[0].owner, Game());
}

TEST_F(GameForm, TheTrayButtonHidesTheWindowBehindAnIconThatBringsItBack) {
    Click(Form().trayButton);
    ASSERT_TRUE(Form().trayIconAdded) << "the shell took no tray icon";
    EXPECT_FALSE(IsWindowVisible(Game()));
    EXPECT_TRUE(TrayIconExists(Game(), 156));
    EXPECT_EQ(Form().trayData.uCallbackMessage, UM_TRAY_NOTIFY);
    EXPECT_STREQ(Form().trayData.szTip, L"Duskreach");
    // Clicks: a right-button press and other mouse news change nothing.
    for (UINT news : {static_cast<UINT>(WM_MOUSEMOVE), static_cast<UINT>(WM_LBUTTONDOWN)})
        SendMessageW(Game(), UM_TRAY_NOTIFY, 156, news);
    EXPECT_FALSE(IsWindowVisible(Game()));
    SendMessageW(Game(), UM_TRAY_NOTIFY, 156, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(Game()));
    EXPECT_FALSE(Form().trayIconAdded);
    EXPECT_FALSE(TrayIconExists(Game(), 156));

    // The icon's menu: "exit" answered No leaves window and icon as they were; "open" brings it back.
    Click(Form().trayButton);
    boxes_.Answer(IDNO);
    Form().RunTrayCommand(IDM_TRAY_EXIT);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, L"此操作將退出遊戲，是否繼續？");
    EXPECT_EQ(boxes_.Shown()[0].type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_FALSE(IsWindowVisible(Game()));
    EXPECT_TRUE(TrayIconExists(Game(), 156));
    // Wine hands over the X focus news of hiding the window when it gets to them (Windows at once), and
    // a menu open by then is cancelled by them: a cancelled menu is opened again.
    for (int attempt = 0; attempt < 5 && !IsWindowVisible(Game()); ++attempt) {
        MenuChooser chooser(1);
        SendMessageW(Game(), UM_TRAY_NOTIFY, 156, WM_RBUTTONUP);
    }
    EXPECT_TRUE(IsWindowVisible(Game()));
    EXPECT_FALSE(TrayIconExists(Game(), 156));

    // "exit" answered Yes: the icon goes with the window.
    Click(Form().trayButton);
    const HWND game = Game();
    boxes_.Answer(IDYES);
    Form().RunTrayCommand(IDM_TRAY_EXIT);
    EXPECT_FALSE(IsWindow(game));
    EXPECT_FALSE(TrayIconExists(game, 156));
    ExpectLoginScreenBack();
}

TEST_F(GameForm, WithoutATrayIconTheWindowGoesToTheTaskbarInsteadOfOutOfReach) {
    // Another icon under the same window and number makes the shell refuse the form's.
    NOTIFYICONDATAW taken{};
    taken.cbSize = sizeof taken;
    taken.hWnd = Game();
    taken.uID = 156;
    taken.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &taken));
    Click(Form().trayButton);
    EXPECT_FALSE(Form().trayIconAdded);
    EXPECT_TRUE(IsIconic(Game()));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &taken)) << "the icon that was there stays";
}

// A shell that restarts (Explorer ended and started again) has an empty tray and tells every top-level
// window with the registered "TaskbarCreated" message.
TEST_F(GameForm, AfterTheShellRestartsTheTrayIconComesBackOrTheWindowGoesToTheTaskbar) {
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = Game();
    icon.uID = 156;
    Click(Form().trayButton);
    ASSERT_TRUE(Form().trayIconAdded) << "the shell took no tray icon";
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));
    SendMessageW(Game(), taskbarCreated, 0, 0);
    EXPECT_TRUE(TrayIconExists(Game(), 156));
    EXPECT_TRUE(Form().trayIconAdded);
    EXPECT_FALSE(IsWindowVisible(Game()));

    // A new shell that takes no icon (another one holds its number): the window comes back on the taskbar.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));
    icon.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &icon));
    SendMessageW(Game(), taskbarCreated, 0, 0);
    EXPECT_FALSE(Form().trayIconAdded);
    EXPECT_TRUE(IsIconic(Game()));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));

    // A window that is not in the tray takes no icon from the news.
    SendMessageW(Game(), taskbarCreated, 0, 0);
    EXPECT_FALSE(TrayIconExists(Game(), 156));
}

TEST_F(GameForm, TheCloseButtonAsksFirst) {
    for (int answer : {IDNO, IDYES}) {
        boxes_.Answer(answer);
        const HWND game = Game();
        Click(Form().closeButton);
        ASSERT_FALSE(boxes_.Shown().empty());
        const auto& box = boxes_.Shown().back();
        EXPECT_EQ(box.text, L"正在游戏中，确认退出？");
        EXPECT_EQ(box.caption, L"提示");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
        EXPECT_EQ(box.owner, game);
        PumpPending();
        EXPECT_EQ(IsWindowVisible(game) != FALSE, answer == IDNO);
        EXPECT_EQ(IsWindowVisible(Login()) != FALSE, answer == IDYES);
    }
    ExpectLoginScreenBack();
}

TEST_F(GameForm, ANavigationToReturnToTheLoginClosesTheWindowBeforeAnythingLoads) {
    // An ordinary navigation stays in the window.
    const std::string stay = UniqueMarker();
    Form().view.Navigate(OperatorUrl(L"/zu2/launcher?") + Wide(stay));
    EXPECT_TRUE(PumpUntil([&] { return !ServerRequests(stay).empty(); }));
    ASSERT_TRUE(app_->formGame);
    const std::string leave = UniqueMarker();
    Form().view.Navigate(OperatorUrl(L"/zu2/launcher?wd_returnlogin=1&") + Wide(leave));
    ExpectLoginScreenBack();
    PumpAWhile();
    EXPECT_TRUE(ServerRequests(leave).empty()) << "the navigation was cancelled";
}

TEST_F(GameForm, LinksPageTitlesAndNewWindowsOfThePage) {
    const std::wstring host = OperatorUrl(L"").substr(7);
    app_->settings.payServer = L"s7";
    app_->settings.payUser = L"u8";
    const struct {
        const CKVButton& button;
        std::wstring url;
    } links[] = {
        {Form().serviceButton, L"http://" + host + L"/"},
        {Form().officialSiteButton, L"https://" + host + L"/dusk/"},
        {Form().giftCardButton, L"https://" + host + L"/getcard_577.html"},
        {Form().rechargeButton, L"http://" + host + L"/select.php?gamename=dusk&gameserver=s7&username=u8"},
    };
    for (const auto& link : links) {
        g_opened.clear();
        Click(link.button);
        EXPECT_EQ(g_opened, std::vector<std::wstring>{link.url});
    }
    // Wine raises no title changes: this is what the view hands on.
    Form().OnViewNotify(WN_TITLE_CHANGE, 0, reinterpret_cast<intptr_t>(L"一区 · 晨曦 & 暮光"));
    EXPECT_EQ(Form().captionLabel.GetText(), L"一区 · 晨曦 & 暮光");
    Form().OnViewNotify(WN_TITLE_CHANGE, 0, 0);
    EXPECT_EQ(Form().captionLabel.GetText(), L"");
    // Downloads open in the system browser and never in the view.
    g_opened.clear();
    const std::string marker = UniqueMarker();
    const std::wstring setup = OperatorUrl(L"/files/setup.exe?") + Wide(marker);
    Form().view.Navigate(setup);
    ASSERT_TRUE(PumpUntil([&] { return !g_opened.empty(); }));
    PumpAWhile();
    EXPECT_EQ(g_opened, std::vector<std::wstring>{setup});
    EXPECT_TRUE(ServerRequests(marker).empty());
}

TEST(GamePage, FerryIniNamesItOrItIsTheWebHostsGamePage) {
    TestFolders folders;
    ModuleSetup setup = ModuleSetup::FromProcess();
    setup.commandLine = L"KivoFerry.exe /setupsucc";
    EXPECT_EQ(CGlobalModule(setup).formLogin.gamePageUrl, L"http://" + WebHost() + L"/zu2/game");
    WriteIniString(L"Common", L"GamePage", L"http://example.test/play?a=1");
    EXPECT_EQ(CGlobalModule(setup).formLogin.gamePageUrl, L"http://example.test/play?a=1");
}

}  // namespace
