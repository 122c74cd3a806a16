// The social-account window and its script bridge: DoSuperCall as a script engine calls it, the result
// handed to the login page's WebSuperCall, the statistics report, and the window itself.
#include "forms/form_third_login.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "base/build_hosts.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "forms/messages.h"
#include "base/profile.h"
#include "base/shell.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

// Where the login page's script would be: records the calls of WebSuperCall.
class PageScript : public IDispatch {
public:
    // Hands out this object for IUnknown and IDispatch only.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown || iid == IID_IDispatch ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts: the object is a fixture member, so releasing references never frees it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only WebSuperCall is known, as DISPID 7.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1 || std::wstring(names[0]) != L"WebSuperCall") return DISP_E_UNKNOWNNAME;
        ids[0] = 7;
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id != 7 || flags != DISPATCH_METHOD || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        // rgvarg holds the arguments last first, so [1] is the code and [0] the text. A wrong type
        // is recorded as -1 or "(not a text)" so that a test sees it.
        code = params->rgvarg[1].vt == VT_INT ? params->rgvarg[1].intVal : -1;
        text = params->rgvarg[0].vt == VT_BSTR ? params->rgvarg[0].bstrVal : L"(not a text)";
        ++calls;
        return S_OK;
    }
    // Counters the tests read and reset: the number of calls, and the last code and text.
    int calls = 0;
    int code = 0;
    std::wstring text;
};

VARIANT Number(int value) { return MakeVariant(VT_I4, [&](VARIANT& v) { v.lVal = value; }); }

// The VARIANT borrows the BSTR, and the caller frees it after the call.
VARIANT Text(BSTR value) { return MakeVariant(VT_BSTR, [&](VARIANT& v) { v.bstrVal = value; }); }

class ThirdLogin : public ::testing::Test {
protected:
    void SetUp() override {
        OverrideHostsForTesting(OperatorUrl(L"").substr(7));
        ModuleSetup setup = ModuleSetup::FromProcess();
        setup.commandLine = L"KivoFerry.exe";
        app_ = std::make_unique<CGlobalModule>(setup);
        app_->settings.instance = GetModuleHandleW(nullptr);
        wcscpy(app_->settings.windowClass, L"KivoFerryThird");
        RegisterWindowClass();
        SetBrowserOpenerForTesting([](const std::wstring&) {});
        ShowLauncherForms();
        app_->formLogin.view.scriptStandIn = &page_;
        Open(L"weibo");
    }
    void TearDown() override {
        // Returns when app_ is already gone, so a second call without SetUp in between does
        // nothing.
        if (!app_) return;
        app_->formLogin.view.scriptStandIn = nullptr;
        // The login window goes first, and the pump lets its destruction finish before the module
        // goes and the class is unregistered.
        if (IsWindow(app_->formLogin.GetHwnd())) DestroyWindow(app_->formLogin.GetHwnd());
        PumpMessages(100);
        app_.reset();
        UnregisterClassW(L"KivoFerryThird", GetModuleHandleW(nullptr));
        SetBrowserOpenerForTesting(nullptr);
        OverrideHostsForTesting(L"");
    }

    // What the login window does for a "wd_thirdlogin" link of its page.
    void Open(const std::wstring& otype) {
        // Sets the fields the login window would read from the link, before asking for the window.
        CFormLogin& login = app_->formLogin;
        login.otype = otype;
        login.serverId = L"9";
        login.thirdLoginUrl = OperatorUrl(L"/zu2/wd_thirdlogin?otype=") + otype + L"&server_id=9";
        // The wait needs a window other than the one before, so a replacement is seen rather than
        // the old form.
        const HWND previous = Form() ? Form()->GetHwnd() : nullptr;
        PostMessageW(login.GetHwnd(), UM_SHOW_THIRD_LOGIN, 0, 0);
        ASSERT_TRUE(PumpUntil([&] {
            return Form() && Form()->GetHwnd() != previous && IsWindowVisible(Form()->GetHwnd());
        }));
    }

    CFormThirdLogin* Form() { return app_->formThirdLogin.get(); }

    // DoSuperCall as the script engine passes it: arguments last first.
    HRESULT Call(std::vector<VARIANT> args) {
        // DISPPARAMS holds the arguments last first. DISPID 0 is DoSuperCall, as the name lookup
        // test below shows.
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        return Form()->bridge.Invoke(0, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    }

    TestFolders folders_;
    MessageBoxRecorder boxes_;
    PageScript page_;
    std::unique_ptr<CGlobalModule> app_;
};

TEST_F(ThirdLogin, AResultReachesTheLoginPageTheStatisticsAndClosesTheWindow) {
    const std::string account = "acct" + UniqueMarker().substr(3);
    // The second result has no thirdlogin and a null gameurl, and both are stored as empty. The
    // page receives the result with sorted keys, a three-space indent and a final newline, with
    // the account in place of %ls.
    struct Case {
        std::string json;
        const char *thirdLogin, *gameUrl;
        const wchar_t* styled;
    } cases[] = {
        {R"({"thirdlogin":"a","loginaccount":")" + account + R"(","gameurl":"c"})", "a", "c",
         L"{\n   \"gameurl\" : \"c\",\n   \"loginaccount\" : \"%ls\",\n   \"thirdlogin\" : \"a\"\n}\n"},
        {R"({"loginaccount":")" + account + R"(","gameurl":null})", "", "",
         L"{\n   \"gameurl\" : \"\",\n   \"loginaccount\" : \"%ls\",\n   \"thirdlogin\" : \"\"\n}\n"},
    };
    int reports = 0;
    for (const Case& c : cases) {
        // A result closes the window, so later cases open it again.
        if (!Form() || !IsWindow(Form()->GetHwnd())) Open(L"weibo");
        const HWND window = Form()->GetHwnd();
        page_.calls = 0;
        BSTR json = SysAllocString(std::wstring(c.json.begin(), c.json.end()).c_str());
        EXPECT_EQ(Call({Number(SC_THIRDLOGIN), Text(json)}), S_OK);
        SysFreeString(json);
        ASSERT_TRUE(PumpUntil([&] { return page_.calls == 1 && !IsWindow(window); })) << c.json;
        const CFormLogin& login = app_->formLogin;
        EXPECT_EQ(login.thirdLogin, c.thirdLogin);
        EXPECT_EQ(login.loginAccount, account);
        EXPECT_EQ(login.gameUrl, c.gameUrl);
        EXPECT_EQ(page_.code, 201);
        wchar_t styled[512];
        swprintf(styled, 512, c.styled, std::wstring(account.begin(), account.end()).c_str());
        EXPECT_EQ(page_.text, styled);
        // Every case uses the same account and server, so the pixel requests add up: after case n
        // there must be n of them.
        const std::string pixel = "/ps.gif?id=38&la=" + account + "&gid=577&sid=9&e1=Reruzidu&e2=dusk&e3=3000"
                                  "&e4=wd&e5=wd&e6=wd&e7=weibo&e8=12";
        ++reports;
        ASSERT_TRUE(PumpUntil([&] { return ServerRequests(pixel).size() == static_cast<size_t>(reports); }));
    }
}

// A result that would be stored if it were read: refused texts must leave it unread.
std::wstring ResultWith(const std::wstring& member) { return L"{\"loginaccount\":\"x\",\"more\":" + member + L"}"; }

TEST_F(ThirdLogin, OtherCallsChangeNothing) {
    BSTR broken = SysAllocString(L"abc"), empty = SysAllocString(L"{}"), digits = SysAllocString(L"101"),
         word = SysAllocString(L"abc");
    // 1,000 nested arrays inside otherwise valid JSON. The huge text below is one string of 5 Mi
    // wide characters.
    const std::wstring deepText = ResultWith(std::wstring(1000, L'[') + std::wstring(1000, L']'));
    const std::wstring hugeText = ResultWith(L"\"" + std::wstring(5 * 1024 * 1024, L'a') + L"\"");  // 10 MB
    BSTR deep = SysAllocString(deepText.c_str()), huge = SysAllocString(hugeText.c_str()),
         valid = SysAllocString(ResultWith(L"1").c_str()), superscript = SysAllocString(L"\u00B2"),
         arabic = SysAllocString(L"\u0661\u0660\u0661");
    struct Case {
        const char* what;
        std::vector<VARIANT> args;
        HRESULT result;
    } cases[] = {
        {"text that is no JSON", {Number(101), Text(broken)}, S_OK},
        {"another command", {Number(7), Text(empty)}, S_OK},
        {"one argument", {Number(101)}, S_FALSE},
        {"three arguments", {Number(101), Text(empty), Number(1)}, S_FALSE},
        {"a number as the text", {Number(101), Number(5)}, S_FALSE},
        {"a word as the command", {Text(word), Text(empty)}, S_FALSE},
        {"JSON nested 1,000 deep", {Number(101), Text(deep)}, S_OK},
        {"a superscript two as the command", {Text(superscript), Text(valid)}, S_FALSE},
        {"Arabic-Indic digits as the command", {Text(arabic), Text(valid)}, S_FALSE},
        {"a 10 MB text", {Number(101), Text(huge)}, S_OK},
    };
    // Each case must return the expected result and leave the window open, the page uncalled and
    // no account stored. S_FALSE marks arguments of the wrong count or type, including commands
    // written in non-ASCII digits. S_OK calls with well-formed arguments are simply ignored. The
    // 300 ms pump lets asynchronous effects show.
    for (Case& c : cases) {
        EXPECT_EQ(Call(c.args), c.result) << c.what;
        PumpAWhile(300);
        EXPECT_TRUE(IsWindow(Form()->GetHwnd())) << c.what;
        EXPECT_EQ(page_.calls, 0) << c.what;
        EXPECT_EQ(app_->formLogin.loginAccount, "") << c.what;
    }
    // A command written as digits counts as that number.
    BSTR json = SysAllocString(L"{\"loginaccount\":\"d\"}");
    // The command "101" in ASCII digits is acted on, unlike the superscript and Arabic-Indic forms
    // above.
    EXPECT_EQ(Call({Text(digits), Text(json)}), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return page_.calls == 1; }));
    // The VARIANTs only borrowed these BSTRs, so each is freed here once.
    for (BSTR text : {broken, empty, digits, word, json, deep, huge, valid, superscript, arabic}) SysFreeString(text);
}

// A handler that throws ends only the page's call, with a failure the script engine reports.
TEST_F(ThirdLogin, AnExceptionInAHandlerStopsAtInvoke) {
    struct Thrower {
        void On(unsigned, uintptr_t, intptr_t) { throw std::runtime_error("a handler's fault"); }
    } thrower;
    // Without a subscriber, command 7 with an empty object returns S_OK (see
    // OtherCallsChangeNothing). So the E_FAIL below comes from the throw, caught at Invoke, and
    // the window stays.
    Form()->bridge.notifier.Subscribe(&thrower, &Thrower::On);
    BSTR json = SysAllocString(L"{}");
    EXPECT_EQ(Call({Number(7), Text(json)}), E_FAIL);
    SysFreeString(json);
    EXPECT_TRUE(IsWindow(Form()->GetHwnd()));
}

TEST_F(ThirdLogin, OnlyDoSuperCallIsKnownAndOnlyTheSocialWindowsPageGetsIt) {
    CKVSuperCall& bridge = Form()->bridge;
    struct Case {
        const wchar_t* name;
        HRESULT result;
        DISPID id;
    } cases[] = {{L"DoSuperCall", S_OK, 0}, {L"dosupercall", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                 {L"Close", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}};
    // Names are matched case-sensitively, and an unknown name sets the id to DISPID_UNKNOWN rather
    // than leaving 99.
    for (const Case& c : cases) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        DISPID id = 99;
        EXPECT_EQ(bridge.GetIDsOfNames(IID_NULL, names, 1, 0, &id), c.result) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    void* out = nullptr;
    EXPECT_EQ(bridge.QueryInterface(IID_IDispatch, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDispatch*>(&bridge));
    EXPECT_EQ(bridge.QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    // What the views answer when their page asks for window.external.
    IDispatch* external = nullptr;
    // The social window's view hands out the bridge as window.external; the login window's view
    // leaves the pointer null.
    Form()->view.notifier.Fire(WN_GET_EXTERNAL, reinterpret_cast<uintptr_t>(&external), 0);
    EXPECT_EQ(external, static_cast<IDispatch*>(&bridge));
    external = nullptr;
    app_->formLogin.view.notifier.Fire(WN_GET_EXTERNAL, reinterpret_cast<uintptr_t>(&external), 0);
    EXPECT_EQ(external, nullptr);
}

TEST_F(ThirdLogin, TheWindowIsCentredLaysOutItsPageAndFollowsAResize) {
    const HWND window = Form()->GetHwnd();
    RECT work{}, frame{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window, &frame);
    // The window is 800 wide and centred across the work area. On a work area 1,024 wide, the left
    // edge is (1024 - 800) / 2 = 112.
    EXPECT_EQ(frame.left, (work.right - 800) / 2);
    EXPECT_EQ(frame.right - frame.left, 800);
    auto viewRect = [&] {
        RECT view{};
        GetWindowRect(Form()->view.Window(), &view);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&view), 2);
        return view;
    };
    // The page sits 2 px inside each side and 12 px below the title image.
    const int h = Form()->titleBar.GetImageHeight();
    EXPECT_EQ(viewRect().left, 2);
    EXPECT_EQ(viewRect().top, h + 12);
    EXPECT_EQ(viewRect().right, 798);
    // A resize to 900 by 650 moves the page's right edge to 898 and its bottom to 648, and the
    // close button to the window's right edge.
    SetWindowPos(window, nullptr, 0, 0, 900, 650, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(viewRect().right, 898) << "a border drag resizes the page with the window";
    EXPECT_EQ(viewRect().bottom, 650 - 2);
    EXPECT_EQ(Form()->closeButton.GetRect().right, 900);
    // A title change from the page leaves the caption's own text in place.
    Form()->view.notifier.Fire(WN_TITLE_CHANGE, 0, reinterpret_cast<intptr_t>(L"QQ登录"));
    EXPECT_EQ(Form()->captionLabel.GetText(), L"其它方式");
}

TEST_F(ThirdLogin, TheCloseButtonClosesAtOnceAndANewLinkReplacesTheWindow) {
    HWND first = Form()->GetHwnd();
    Open(L"qq");
    EXPECT_FALSE(IsWindow(first));
    const RECT close = Form()->closeButton.GetRect();
    // The click goes to the close button's centre in client coordinates, and each message is
    // handled before SendMessageW returns.
    const LPARAM at = MAKELPARAM((close.left + close.right) / 2, (close.top + close.bottom) / 2);
    SendMessageW(Form()->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(Form()->GetHwnd(), WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(IsWindow(Form()->GetHwnd()));
    EXPECT_TRUE(boxes_.Shown().empty()) << "no question asked";
    EXPECT_TRUE(IsWindow(app_->formLogin.GetHwnd()));
}

TEST_F(ThirdLogin, AGameLoginFromItsPageStartsTheUpdateAndShowsTheLoginPageAgain) {
    // f_ip names a folder the operator does not serve, so the update finds no version file.
    const std::wstring url = OperatorUrl(L"/zu2/gamelogin?loginType=100&f_ip=") + OperatorUrl(L"").substr(7) +
                             L"/kf-no-such-folder&miniver=none&server_id=9";
    Form()->view.Navigate(url);
    ASSERT_TRUE(PumpUntil([&] { return app_->update->updating.load(); }));
    std::wstring reloaded = app_->settings.loginUrl;
    // The view returns to the login URL without its "&regtimes=1", which is 11 characters long.
    reloaded.replace(reloaded.find(L"&regtimes=1"), 11, L"");
    EXPECT_EQ(Form()->view.currentUrl, reloaded);
    EXPECT_TRUE(PumpUntil([&] { return !boxes_.Shown().empty(); })) << "the missing version file is reported";
}

TEST_F(ThirdLogin, ReplacedFromInsideItsOwnMessageBoxTheFormFinishesItsWorkAlive) {
    CFormThirdLogin* const old = Form();
    const HWND first = old->GetHwnd();
    // The page's game-login names no host: the update stops with a message box, shown from the form's own
    // handler. While it is up, the login page asks for the window again.
    boxes_.WhileNextIsShown([&] { SendMessageW(app_->formLogin.GetHwnd(), UM_SHOW_THIRD_LOGIN, 0, 0); });
    const std::wstring url = OperatorUrl(L"/zu2/gamelogin?loginType=100&f_ip=&miniver=x&server_id=9");
    old->view.Navigate(url);
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.Shown().empty(); }));
    EXPECT_EQ(boxes_.Shown()[0].text, L"获取版本信息失败");
    ASSERT_TRUE(Form() && Form() != old);
    EXPECT_TRUE(IsWindowVisible(Form()->GetHwnd())) << "the new window is up";
    EXPECT_FALSE(IsWindow(first)) << "the old one is gone";
    // The old form is still alive, and did not go on with a window that is gone.
    EXPECT_EQ(old->view.currentUrl, url);
}

TEST_F(ThirdLogin, IsTopMostLikeTheLoginWindowWhenSoConfigured) {
    EXPECT_FALSE(GetWindowLongW(Form()->GetHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Calling TearDown and SetUp by hand rebuilds the module within the same test. The TopMost
    // setting written between them is read at start, while the test folders stay in place.
    TearDown();
    WriteIniString(L"Common", L"TopMost", L"1");
    SetUp();
    EXPECT_TRUE(GetWindowLongW(Form()->GetHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

}  // namespace
