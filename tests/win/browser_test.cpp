// The browser view with the real control: its notifications, its cancelling and what reaches the server.
#include "browser/browser_view.h"

#include <mshtmhst.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "base/core/web_url.h"
#include "base/strings.h"
#include "tests/win/control_events.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

struct Notice {
    unsigned code;
    std::wstring url;
};

class BrowserView : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestWindowClass(L"KivoBrowserTestHost");
        host_ = CreateWindowExW(0, L"KivoBrowserTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(host_);
        view_ = std::make_unique<CBrowserView>();
        ASSERT_TRUE(view_->Create(host_, RECT{10, 10, 635, 394}, L"about:blank"));
        view_->notifier.Subscribe(this, &BrowserView::OnNotify);
        PumpAWhile();
        startNotices_ = std::move(notices_);
        notices_.clear();
    }
    void TearDown() override {
        view_.reset();
        DestroyWindow(host_);
    }

    void OnNotify(unsigned code, uintptr_t param, intptr_t source) {
        // A title change names the title, not the view.
        const std::wstring text = code == WN_TITLE_CHANGE ? reinterpret_cast<const wchar_t*>(source)
                                                          : reinterpret_cast<CBrowserView*>(source)->currentUrl;
        notices_.push_back({code, text});
        if (code == WN_GET_EXTERNAL && external_) *reinterpret_cast<IDispatch**>(param) = external_;
        if (onNotify_) onNotify_(code);
    }


    // The host-UI handler our site hands the control.
    ComPtr<IDocHostUIHandler> SiteHandler() {
        ComPtr<IOleObject> object = ComPtr<IWebBrowser2>::Borrow(view_->Browser()).As<IOleObject>(IID_IOleObject);
        ComPtr<IOleClientSite> site;
        if (!object || FAILED(object->GetClientSite(site.put())) || !site) return ComPtr<IDocHostUIHandler>();
        return site.As<IDocHostUIHandler>(IID_IDocHostUIHandler);
    }

    bool Has(unsigned code) const {
        for (const Notice& n : notices_)
            if (n.code == code) return true;
        return false;
    }

    HWND host_ = nullptr;
    std::unique_ptr<CBrowserView> view_;
    std::vector<Notice> notices_;
    std::vector<Notice> startNotices_;
    std::function<void(unsigned)> onNotify_;
    IDispatch* external_ = nullptr;  // what a handler hands the page as its external object
};

// A URL of the operator that no other request of this run carries, with `query` appended.
std::wstring Fresh(const std::wstring& path, const std::wstring& query, std::string* marker) {
    *marker = UniqueMarker();
    std::wstring unique;
    ToWide(marker->c_str(), unique);
    return OperatorUrl(path + L"?" + unique + query);
}

TEST_F(BrowserView, StartsOnItsBlankPageSilentlyWithTheEventsConnected) {
    EXPECT_TRUE(startNotices_.empty()) << "the control's own blank page is none of the owner's business";
    EXPECT_NE(view_->eventCookie, CBrowserView::kNotConnected);
    EXPECT_TRUE(view_->currentUrl.empty());
    DestroyWindow(view_->Window());
    EXPECT_EQ(view_->eventCookie, CBrowserView::kNotConnected);
    EXPECT_FALSE(view_->Navigate(OperatorUrl(L"/gen/1")));
}

TEST_F(BrowserView, NotificationsAndCancellingPerUrl) {
    struct Case {
        const wchar_t* path;
        const wchar_t* query;
        std::vector<unsigned> codes;  // in order
        bool reachesServer;
    } cases[] = {
        {L"/gen/10", L"", {WN_BEFORE_NAVIGATE, WN_NAVIGATE_ERROR}, true},
        {L"/files/setup.exe", L"", {WN_OPEN_EXTERNAL}, false},
        {L"/gen/10", L"&loginType=100&f_ip=127.0.0.1", {WN_GAME_LOGIN, WN_NAVIGATE_ERROR}, true},
        {L"/gen/10", L"&loginType=100&f_ip=127.0.0.1&debugmode=1", {WN_GAME_LOGIN_DEBUG, WN_NAVIGATE_ERROR}, true},
        {L"/gen/10", L"&loginType=4&f_ip=127.0.0.1", {WN_REPAIR, WN_NAVIGATE_ERROR}, true},
        {L"/gen/10", L"&loginType=7&f_ip=127.0.0.1", {WN_NAVIGATE_ERROR}, true},
        {L"/gen/10", L"&loginType=100", {WN_BEFORE_NAVIGATE, WN_NAVIGATE_ERROR}, true},
    };
    for (const Case& c : cases) {
        notices_.clear();
        std::string marker;
        const std::wstring url = Fresh(c.path, c.query, &marker);
        ASSERT_TRUE(view_->Navigate(url));
        PumpUntil([&] { return notices_.size() >= c.codes.size() && (!c.reachesServer || !ServerRequests(marker).empty()); });
        PumpAWhile(300);  // nothing more may follow
        std::vector<unsigned> codes;
        for (const Notice& n : notices_) {
            codes.push_back(n.code);
            EXPECT_EQ(n.url, url) << "the handler sees the navigation's URL";
        }
        EXPECT_EQ(codes, c.codes) << c.path << c.query;
        EXPECT_EQ(!ServerRequests(marker).empty(), c.reachesServer) << c.path << c.query;
    }
}

TEST_F(BrowserView, BlankAndScriptUrlsAreSilentAndKeepTheCurrentUrl) {
    for (const wchar_t* url : {L"about:blank", L"javascript:void(0)"}) {
        notices_.clear();
        view_->Navigate(url);
        view_->currentUrl = L"http://before/";
        PumpAWhile(1000);
        // Without an HTML engine every page fails to load, this one too; the rules themselves say nothing.
        for (const Notice& n : notices_) EXPECT_EQ(n.code, WN_NAVIGATE_ERROR) << url;
        EXPECT_EQ(view_->currentUrl, L"http://before/") << url;
    }
}

TEST_F(BrowserView, AHandlerCancelsAnOrdinaryNavigation) {
    onNotify_ = [&](unsigned code) {
        if (code == WN_BEFORE_NAVIGATE) view_->cancelNavigation = true;
    };
    std::string marker;
    ASSERT_TRUE(view_->Navigate(Fresh(L"/gen/10", L"", &marker)));
    EXPECT_TRUE(PumpUntil([&] { return Has(WN_BEFORE_NAVIGATE); }));
    PumpAWhile(1000);
    EXPECT_FALSE(Has(WN_NAVIGATE_ERROR)) << "a navigation the owner cancelled is no error";
    EXPECT_TRUE(ServerRequests(marker).empty());
}

TEST_F(BrowserView, PostsTheBodyUpToItsFirstZeroByteAsAForm) {
    std::string marker;
    const char body[] = "abc\0def";
    ASSERT_TRUE(view_->Navigate(Fresh(L"/posted", L"", &marker), body));
    ASSERT_TRUE(PumpUntil([&] { return !ServerRequests(marker).empty(); }));
    const Json::Value request = ServerRequests(marker)[0];
    EXPECT_EQ(request["method"].asString(), "POST");
    EXPECT_EQ(request["body"].asString(), "abc");
    EXPECT_EQ(request["headers"]["Content-Type"].asString(), "application/x-www-form-urlencoded");
}

TEST_F(BrowserView, FirstPageShownOnceAfterEachNavigateAndCompletionOnlyForTheTopDocument) {
    ControlEvents control(view_->Browser());
    ASSERT_TRUE(control.Sink());
    view_->noScroll = false;
    IDispatch* top = view_->Browser();
    IDispatch* frame = control.Sink();  // any other browser object stands for a frame
    auto complete = [&](DISPID id, IDispatch* who, const wchar_t* url) { control.Complete(id, who, url); };
    view_->Navigate(L"http://127.0.0.1:1/one");
    view_->Navigate(L"http://127.0.0.1:1/two");
    // The refused connection ends in an error; the test's events come after it. None come between them,
    // since messages run only in the pumps.
    ASSERT_TRUE(PumpUntil([&] { return Has(WN_NAVIGATE_ERROR); }));
    PumpAWhile(300);
    notices_.clear();
    complete(DISPID_NAVIGATECOMPLETE2, top, L"about:blank");
    EXPECT_TRUE(notices_.empty()) << "the blank page is no first page";
    complete(DISPID_NAVIGATECOMPLETE2, top, L"http://127.0.0.1:1/two");
    complete(DISPID_NAVIGATECOMPLETE2, frame, L"http://127.0.0.1:1/frame");
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].code, WN_FIRST_PAGE_SHOWN);
    EXPECT_EQ(view_->topBrowser, top);
    notices_.clear();
    complete(DISPID_DOCUMENTCOMPLETE, frame, L"http://127.0.0.1:1/frame");
    EXPECT_TRUE(notices_.empty()) << "a frame completing";
    complete(DISPID_DOCUMENTCOMPLETE, top, L"http://127.0.0.1:1/two");
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].code, WN_DOCUMENT_COMPLETE);
}

TEST_F(BrowserView, TitlesAbortedErrorsAndNewWindows) {
    ControlEvents control(view_->Browser());
    ASSERT_TRUE(control.Sink());
    Bstr title(L"标题 Title");
    control.Fire(DISPID_TITLECHANGE, {ControlEvents::Text(title.value)});
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].code, WN_TITLE_CHANGE);
    EXPECT_EQ(notices_[0].url, L"标题 Title");

    // An error for a navigation the view cancelled itself says nothing; any other is reported and cancelled.
    for (HRESULT status : {E_ABORT, static_cast<HRESULT>(0x800C0005)}) {
        notices_.clear();
        VARIANT code;
        VariantInit(&code);
        code.vt = VT_I4;
        code.lVal = status;
        VARIANT empty;
        VariantInit(&empty);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        control.Fire(DISPID_NAVIGATEERROR, {ControlEvents::Dispatch(view_->Browser()), ControlEvents::Ref(&empty),
                                            ControlEvents::Ref(&empty), ControlEvents::Ref(&code),
                                            ControlEvents::Flag(&cancel)});
        EXPECT_EQ(notices_.size(), status == E_ABORT ? 0u : 1u);
        EXPECT_EQ(cancel, status == E_ABORT ? VARIANT_FALSE : VARIANT_TRUE);
    }

    // The operator's page asks for a new window: none opens, its page is reported as external, never loaded.
    std::string first;
    notices_.clear();
    ASSERT_TRUE(view_->Navigate(Fresh(L"/gen/10", L"", &first)));
    ASSERT_TRUE(PumpUntil([&] { return Has(WN_NAVIGATE_ERROR); }));
    for (bool block : {true, false}) {
        notices_.clear();
        view_->blockNewWindows = block;
        std::string marker;
        const std::wstring url = Fresh(L"/page.html", L"", &marker);
        EXPECT_EQ(control.NewWindow(url.c_str(), OperatorUrl(L"/zu2/launcher").c_str()), block ? VARIANT_TRUE : VARIANT_FALSE);
        ASSERT_TRUE(PumpUntil([&] { return Has(WN_OPEN_EXTERNAL); })) << block;
        EXPECT_EQ(notices_[0].code, WN_OPEN_EXTERNAL);
        EXPECT_EQ(notices_[0].url, url);
        EXPECT_FALSE(view_->newWindowPending);
        PumpAWhile();
        EXPECT_TRUE(ServerRequests(marker).empty()) << "the view cancels its own navigation to it";
    }
}

// A frame of the operator's page, or a page the player went on to, asks for what only the operator's
// own page may: starting the game from hosts of its choosing, a repair, a program, a new window.
class UntrustedOrigins : public BrowserView {
protected:
    void SetUp() override {
        BrowserView::SetUp();
        control_ = std::make_unique<ControlEvents>(view_->Browser());
        ASSERT_TRUE(control_->Sink());
        ASSERT_TRUE(view_->Navigate(Fresh(L"/gen/10", L"", &marker_)));
        ASSERT_TRUE(PumpUntil([&] { return Has(WN_NAVIGATE_ERROR); }));
        PumpAWhile(300);
        notices_.clear();
        launcherPage_ = view_->currentUrl;
        const std::wstring hosts = UrlHost(launcherPage_) + L"/" + std::wstring(marker_.begin(), marker_.end());
        acting_ = {OperatorUrl(L"/zu2/gamelogin?loginType=100&f_ip=") + hosts + L"&server_id=1",
                   OperatorUrl(L"/zu2/gamelogin?loginType=100&debugmode=1&f_ip=") + hosts,
                   OperatorUrl(L"/zu2/launcher?loginType=4&f_ip=") + hosts,
                   OperatorUrl(L"/files/setup.exe?") + std::wstring(marker_.begin(), marker_.end())};
    }

    // Every acting URL from `who` is cancelled, and nothing reaches the owner or changes the view.
    void ExpectRefused(IDispatch* who, const char* what) {
        for (const std::wstring& url : acting_)
            EXPECT_EQ(control_->BeforeNavigate(who, url.c_str()), VARIANT_TRUE) << what << ": " << Narrow(url);
        // Whatever the document, a frame's request for a window is not the operator's.
        EXPECT_EQ(control_->NewWindow(OperatorUrl(L"/page.html").c_str(), L"http://ads.example/frame.html"), VARIANT_TRUE)
            << what;
        EXPECT_TRUE(notices_.empty()) << what;
        EXPECT_EQ(view_->currentUrl, launcherPage_) << what;
        EXPECT_FALSE(view_->newWindowPending) << what;
    }

    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    std::unique_ptr<ControlEvents> control_;
    std::string marker_;
    std::wstring launcherPage_;
    std::vector<std::wstring> acting_;
};

TEST_F(UntrustedOrigins, AFrameIsRefusedAndItsOtherNavigationsGoOnUnseen) {
    IDispatch* frame = control_->Sink();  // any browser object but the control's own
    ExpectRefused(frame, "a frame");
    EXPECT_EQ(control_->BeforeNavigate(frame, L"http://ads.example/next.html"), VARIANT_FALSE);
    EXPECT_EQ(control_->BeforeNavigate(frame, OperatorUrl(L"/zu2/launcher?wd_returnlogin=1").c_str()), VARIANT_FALSE);
    EXPECT_TRUE(notices_.empty()) << "a frame's page is no business of the owner's";
    EXPECT_EQ(view_->currentUrl, launcherPage_);
}

TEST_F(UntrustedOrigins, AForeignTopLevelPageIsRefusedUntilTheOperatorsHostIsBack) {
    IDispatch* top = view_->Browser();
    control_->Complete(DISPID_NAVIGATECOMPLETE2, top, L"http://ads.example/landing.html");
    notices_.clear();
    ExpectRefused(top, "a foreign page");
    // Its own page asking for a window, and a window asked in the operator's name, come to nothing too.
    EXPECT_EQ(control_->NewWindow(OperatorUrl(L"/page.html").c_str(), L"http://ads.example/landing.html"), VARIANT_TRUE);
    EXPECT_EQ(control_->NewWindow(OperatorUrl(L"/page.html").c_str(), launcherPage_.c_str()), VARIANT_TRUE);
    // The player may still browse on.
    const std::wstring next = L"http://ads.example/next.html";
    EXPECT_EQ(control_->BeforeNavigate(top, next.c_str()), VARIANT_FALSE);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].code, WN_BEFORE_NAVIGATE);
    EXPECT_EQ(notices_[0].url, next);

    // Back on a page of the operator's host, whatever its scheme or case, its navigations act again.
    notices_.clear();
    const std::wstring back = L"HTTP://" + UrlHost(launcherPage_) + L"/zu2/launcher";
    control_->Complete(DISPID_NAVIGATECOMPLETE2, top, back.c_str());
    EXPECT_EQ(control_->BeforeNavigate(top, acting_[2].c_str()), VARIANT_FALSE);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].code, WN_REPAIR);

    // So does the launcher's own navigation after another foreign page, with the real control's events.
    control_->Complete(DISPID_NAVIGATECOMPLETE2, top, L"http://ads.example/landing.html");
    notices_.clear();
    ASSERT_TRUE(view_->Navigate(acting_[0]));
    ASSERT_TRUE(PumpUntil([&] { return Has(WN_GAME_LOGIN); }));
    EXPECT_EQ(notices_[0].url, acting_[0]);
}

TEST_F(BrowserView, TheSiteKeepsTheControlQuietAndAsksTheOwnerForTheExternalObject) {
    ComPtr<IDocHostUIHandler> handler = SiteHandler();
    ASSERT_TRUE(handler);
    POINT at{0, 0};
    EXPECT_EQ(handler->ShowContextMenu(0, &at, nullptr, nullptr), S_OK) << "no context menu";
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    info.dwFlags = 0x40;
    EXPECT_EQ(handler->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, 0x40u) << "the site level leaves the flags alone";
    EXPECT_EQ(handler->TranslateUrl(0, nullptr, nullptr), E_NOTIMPL);

    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(handler->GetExternal(&external), S_OK);
    EXPECT_EQ(external, nullptr) << "nobody handed one over";
    EXPECT_TRUE(Has(WN_GET_EXTERNAL));
    ControlEvents control(view_->Browser());
    external_ = control.Sink();  // any dispatch object
    EXPECT_EQ(handler->GetExternal(&external), S_OK);
    EXPECT_EQ(external, control.Sink());
    if (external) external->Release();
}

// A handler that throws ends only its own call: the control hears a failure, the view goes on.
TEST_F(BrowserView, AnExceptionInAHandlerStopsAtTheComEdge) {
    ComPtr<IDocHostUIHandler> handler = SiteHandler();
    ASSERT_TRUE(handler);
    onNotify_ = [](unsigned) { throw std::runtime_error("a handler's fault"); };
    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(handler->GetExternal(&external), E_FAIL);
    EXPECT_EQ(external, nullptr);
    std::string marker;
    view_->Navigate(Fresh(L"/text", L"&body=x", &marker));
    ASSERT_TRUE(PumpUntil([&] { return Has(WN_NAVIGATE_ERROR); })) << "the events still arrive";
    onNotify_ = nullptr;
    notices_.clear();
    view_->Navigate(Fresh(L"/text", L"&body=y", &marker));
    EXPECT_TRUE(PumpUntil([&] { return Has(WN_NAVIGATE_ERROR); })) << "and keep arriving";
    EXPECT_TRUE(IsWindow(view_->Window()));
}

}  // namespace
