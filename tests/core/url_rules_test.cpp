#include "browser/core/url_rules.h"

#include <gtest/gtest.h>

#include "browser/core/web_notify.h"

namespace {

constexpr int kNone = NavigationDecision::kNone;
const std::wstring kPortal = L"portal.kivo.example";

TEST(DecideNavigation, NotificationsCancelAndRecordedUrl) {
    struct Case {
        const wchar_t* url;
        bool newWindowPending;
        int notification;
        bool cancel;
        bool recordUrl;
    } cases[] = {
        {L"http://h/zu2/gamelogin?loginType=100&f_ip=1.2.3.4&server_id=7", false, WN_GAME_LOGIN, false, true},
        {L"http://h/a?loginType=100&f_ip=x&debugmode=1", false, WN_GAME_LOGIN_DEBUG, false, true},
        {L"http://h/a?loginType=100&f_ip=x&debugmode=0", false, WN_GAME_LOGIN, false, true},
        {L"http://h/a?loginType=100&f_ip=x&debugmode=", false, WN_GAME_LOGIN, false, true},
        {L"http://h/a?loginType=4&f_ip=x", false, WN_REPAIR, false, true},
        {L"http://h/a?loginType=7&f_ip=x", false, kNone, false, true},
        {L"http://h/a?loginType=abc&f_ip=x", false, kNone, false, true},
        {L"http://h/a?loginType=100", false, WN_BEFORE_NAVIGATE, false, true},  // no f_ip: ordinary
        {L"http://h/a?logintype=100&f_ip=x", false, WN_BEFORE_NAVIGATE, false, true},  // case-sensitive
        // A game login wins over ".exe" and over a pending new window.
        {L"http://h/setup.exe?loginType=100&f_ip=x", false, WN_GAME_LOGIN, false, true},
        {L"http://h/a?loginType=4&f_ip=x", true, WN_REPAIR, false, true},
        {L"http://h/files/setup.exe", false, WN_OPEN_EXTERNAL, true, true},
        {L"http://h/files/setup.EXE", false, WN_BEFORE_NAVIGATE, false, true},
        {L"http://h/page.html", true, WN_OPEN_EXTERNAL, true, true},
        {L"http://h/page.html", false, WN_BEFORE_NAVIGATE, false, true},
        // The control's own blank page and script links: silent, never cancelled, not recorded.
        {L"about:blank", false, kNone, false, false},
        {L"about:blank", true, kNone, false, false},
        {L"javascript:void(0)", false, kNone, false, false},
        {L"javascript:go('x.exe?loginType=100&f_ip=1')", false, kNone, false, false},
        {L"http://h/?next=about:blank", false, WN_BEFORE_NAVIGATE, false, true},
    };
    for (const Case& c : cases) {
        const NavigationDecision d = DecideNavigation(c.url, c.newWindowPending, kPortal);
        EXPECT_EQ(d.notification, c.notification) << c.url;
        EXPECT_EQ(d.cancel, c.cancel) << c.url;
        EXPECT_EQ(d.recordUrl, c.recordUrl) << c.url;
    }
}

TEST(DecideNavigation, PendingNewWindowIsUsedUpByTheNavigationThatReportsIt) {
    EXPECT_TRUE(DecideNavigation(L"http://h/page.html", true, kPortal).newWindowHandled);
    EXPECT_TRUE(DecideNavigation(L"http://h/a?loginType=100&f_ip=x", true, kPortal).newWindowHandled);
    EXPECT_FALSE(DecideNavigation(L"http://h/page.html", false, kPortal).newWindowHandled);
    // The blank page that precedes it leaves the request pending.
    EXPECT_FALSE(DecideNavigation(L"about:blank", true, kPortal).newWindowHandled);
}

TEST(DecideNavigation, PortalPagesHaveNoScrollBarsWhenTheHostStartsWithinTenCharacters) {
    struct Case {
        std::wstring url;
        bool noScroll;
    } cases[] = {
        {L"http://" + kPortal + L"/zu2/launcher/?do=server_list", true},   // index 7
        {L"https://" + kPortal + L"/x", true},                            // index 8
        {kPortal + L"/x", true},                                          // index 0
        {L"http://ab" + kPortal + L"/x", true},                           // index 9
        {L"http://abc" + kPortal + L"/x", false},                         // index 10
        {L"http://www.kivo.example/?back=" + kPortal, false},
        {L"http://www.kivo.example/", false},
        {L"about:blank", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideNavigation(c.url, false, kPortal).noScroll, c.noScroll) << c.url;
}

struct Recorder {
    void OnNotify(unsigned code, uintptr_t param, intptr_t source) { calls.push_back({tag, code, param, source}); }
    struct Call {
        int tag;
        unsigned code;
        uintptr_t param;
        intptr_t source;
    };
    int tag = 0;
    std::vector<Call>& calls;
};

TEST(CWebNotify, HandlersRunInSubscriptionOrderWithArgumentsUnchanged) {
    std::vector<Recorder::Call> calls;
    Recorder first{1, calls}, second{2, calls};
    CWebNotify notify;
    notify.Fire(WN_DOCUMENT_COMPLETE, 0, 0);  // nobody listening: nothing happens
    notify.Subscribe(&first, &Recorder::OnNotify);
    notify.Subscribe(&second, &Recorder::OnNotify);
    int out = 0;
    notify.Fire(WN_GET_EXTERNAL, reinterpret_cast<uintptr_t>(&out), -5);
    notify.Fire(101, 7, 9);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].tag, 1);
    EXPECT_EQ(calls[1].tag, 2);
    EXPECT_EQ(calls[1].param, reinterpret_cast<uintptr_t>(&out));
    EXPECT_EQ(calls[1].source, -5);
    EXPECT_EQ(calls[3].code, 101u);
    EXPECT_EQ(calls[3].tag, 2);
}

TEST(CWebNotify, DestroyingTheListDeletesItsHandlers) {
    static int destroyed = 0;
    struct Counted : ICWebNotifyEventHandler {
        void OnNotify(unsigned, uintptr_t, intptr_t) override {}
        ~Counted() override { ++destroyed; }
    };
    {
        CWebNotify notify;
        notify.AddHandler(new Counted);
        notify.AddHandler(new Counted);
        notify.AddHandler(nullptr);  // empty entries are skipped, not called
        notify.Fire(0, 0, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
