// The browser view with the real control: its notifications, its cancelling and what reaches the server.
#include "browser/browser_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/strings.h"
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
        Pump(500, [] { return false; });
        startNotices_ = std::move(notices_);
        notices_.clear();
    }
    void TearDown() override {
        view_.reset();
        DestroyWindow(host_);
    }

    void OnNotify(unsigned code, uintptr_t, intptr_t source) {
        notices_.push_back({code, reinterpret_cast<CBrowserView*>(source)->currentUrl});
        if (onNotify_) onNotify_(code);
    }

    static bool Pump(int ms, const std::function<bool()>& done) { return PumpMessages(ms, done); }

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
        Pump(4000, [&] { return notices_.size() >= c.codes.size() && (!c.reachesServer || !ServerRequests(marker).empty()); });
        Pump(300, [] { return false; });  // nothing more may follow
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
        Pump(1000, [] { return false; });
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
    Pump(1500, [] { return false; });
    EXPECT_TRUE(Has(WN_BEFORE_NAVIGATE));
    EXPECT_FALSE(Has(WN_NAVIGATE_ERROR)) << "a navigation the owner cancelled is no error";
    EXPECT_TRUE(ServerRequests(marker).empty());
}

TEST_F(BrowserView, PostsTheBodyUpToItsFirstZeroByteAsAForm) {
    std::string marker;
    const char body[] = "abc\0def";
    ASSERT_TRUE(view_->Navigate(Fresh(L"/posted", L"", &marker), body));
    ASSERT_TRUE(Pump(4000, [&] { return !ServerRequests(marker).empty(); }));
    const Json::Value request = ServerRequests(marker)[0];
    EXPECT_EQ(request["method"].asString(), "POST");
    EXPECT_EQ(request["body"].asString(), "abc");
    EXPECT_EQ(request["headers"]["Content-Type"].asString(), "application/x-www-form-urlencoded");
}

}  // namespace
