/*
 * Checks how the embedded browser's navigations are judged. DecideNavigation turns a URL, its
 * origin, a pending-new-window flag and the portal host into a notification, a cancel flag,
 * whether to record the URL, scroll settings and whether the pending window is used up. OriginOf
 * sorts a navigation into the operator's top-level document, a foreign top-level one or a frame,
 * and MayOpenNewWindow allows new windows only from the operator's host. CWebNotify passes
 * notifications to handlers in subscription order and deletes the handlers it owns when destroyed.
 */
#include "browser/core/url_rules.h"

#include <gtest/gtest.h>

#include <utility>

#include "browser/core/web_notify.h"

namespace {

// Shorthands shared by every table below; kPortal is the host whose pages lose their scroll bars.
constexpr int kNone = NavigationDecision::kNone;
const std::wstring kPortal = L"portal.kivo.example";
constexpr NavigationOrigin kOperator = NavigationOrigin::kOperatorTop;
constexpr NavigationOrigin kForeign = NavigationOrigin::kForeignTop;
constexpr NavigationOrigin kFrame = NavigationOrigin::kFrame;

// The rows show the order of the rules: a blank or script URL is silent, then a game login
// (loginType and f_ip together), then a pending new window or a lower-case ".exe" path opens
// externally and is cancelled, and anything else is an ordinary navigation.
TEST(DecideNavigation, TheOperatorsTopLevelDocument) {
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
        // A login needs both loginType and f_ip, matched case-sensitively. debugmode=1 picks the
        // debug login, loginType=4 a repair and any other value nothing, yet the URL is still
        // recorded.
        const NavigationDecision d = DecideNavigation(c.url, kOperator, c.newWindowPending, kPortal);
        EXPECT_EQ(d.notification, c.notification) << c.url;
        EXPECT_EQ(d.cancel, c.cancel) << c.url;
        EXPECT_EQ(d.recordUrl, c.recordUrl) << c.url;
        // setsScroll holds in every row here because each navigation is the operator's; the next
        // test shows it false for refused and unseen navigations.
        EXPECT_TRUE(d.setsScroll) << c.url;
    }
}

// Runs each URL under all three origins. Login, repair and external opening are refused outside
// the operator's top-level document, so a foreign page or a frame cannot start a login with an
// f_ip of its own.
TEST(DecideNavigation, OnlyTheOperatorsTopLevelDocumentMakesTheLauncherAct) {
    struct Outcome {
        int notification;
        bool cancel;
        bool recordUrl;
        bool setsScroll;
    };
    // Refused: cancelled, and nothing else happens. Unseen: goes on without a word.
    constexpr Outcome kRefused{kNone, true, false, false};
    // A frame's ordinary, blank or script navigation is unseen, while a foreign top-level page may
    // still browse ordinarily and gets recorded.
    constexpr Outcome kUnseen{kNone, false, false, false};
    struct Case {
        const wchar_t* url;
        bool newWindowPending;
        Outcome operatorTop, foreignTop, frame;
    } cases[] = {
        {L"http://h/zu2/gamelogin?loginType=100&f_ip=evil.example&server_id=1", false,
         {WN_GAME_LOGIN, false, true, true}, kRefused, kRefused},
        {L"http://h/a?loginType=100&f_ip=evil.example&debugmode=1", false,
         {WN_GAME_LOGIN_DEBUG, false, true, true}, kRefused, kRefused},
        {L"http://h/zu2/launcher?loginType=4&f_ip=x", false, {WN_REPAIR, false, true, true}, kRefused, kRefused},
        {L"http://evil.example/setup.exe", false, {WN_OPEN_EXTERNAL, true, true, true}, kRefused, kRefused},
        // The new window's own navigation is the top-level document's: a frame's is just a frame's.
        {L"http://evil.example/page.html", true, {WN_OPEN_EXTERNAL, true, true, true}, kRefused, kUnseen},
        // Ordinary pages: the player may browse, frames go on unseen.
        {L"http://evil.example/page.html", false, {WN_BEFORE_NAVIGATE, false, true, true},
         {WN_BEFORE_NAVIGATE, false, true, true}, kUnseen},
        {L"http://h/zu2/launcher?wd_returnlogin=1", false, {WN_BEFORE_NAVIGATE, false, true, true},
         {WN_BEFORE_NAVIGATE, false, true, true}, kUnseen},
        {L"http://h/a?loginType=7&f_ip=x", false, {kNone, false, true, true}, {kNone, false, true, true}, kUnseen},
        {L"about:blank", false, {kNone, false, false, true}, {kNone, false, false, true}, kUnseen},
        {L"javascript:void(0)", false, {kNone, false, false, true}, {kNone, false, false, true}, kUnseen},
    };
    for (const Case& c : cases) {
        // Structured bindings over a list of pairs try the three origins in turn against the same
        // row.
        for (const auto& [origin, want] : {std::make_pair(kOperator, c.operatorTop), std::make_pair(kForeign, c.foreignTop),
                                           std::make_pair(kFrame, c.frame)}) {
            const NavigationDecision d = DecideNavigation(c.url, origin, c.newWindowPending, kPortal);
            // The origin is printed as a number so that a failure shows which of the three it came
            // from.
            const int originNumber = static_cast<int>(origin);
            EXPECT_EQ(d.notification, want.notification) << c.url << " origin " << originNumber;
            EXPECT_EQ(d.cancel, want.cancel) << c.url << " origin " << originNumber;
            EXPECT_EQ(d.recordUrl, want.recordUrl) << c.url << " origin " << originNumber;
            EXPECT_EQ(d.setsScroll, want.setsScroll) << c.url << " origin " << originNumber;
        }
    }
}

// The flag tells the caller to clear its pending request. For the operator's real pages it follows
// the pending argument, login included.
TEST(DecideNavigation, PendingNewWindowIsUsedUpByTheTopLevelNavigationThatReportsIt) {
    EXPECT_TRUE(DecideNavigation(L"http://h/page.html", kOperator, true, kPortal).newWindowHandled);
    EXPECT_TRUE(DecideNavigation(L"http://h/a?loginType=100&f_ip=x", kOperator, true, kPortal).newWindowHandled);
    EXPECT_FALSE(DecideNavigation(L"http://h/page.html", kOperator, false, kPortal).newWindowHandled);
    // The blank page that precedes it, and a frame's navigation, leave the request pending.
    EXPECT_FALSE(DecideNavigation(L"about:blank", kOperator, true, kPortal).newWindowHandled);
    EXPECT_FALSE(DecideNavigation(L"http://h/page.html", kFrame, true, kPortal).newWindowHandled);
    EXPECT_FALSE(DecideNavigation(L"http://h/setup.exe", kFrame, true, kPortal).newWindowHandled);
}

// A top-level document is the operator's only when its host text equals the operator host, so a
// port, another host or an empty host (even when both are empty) makes it foreign. A redirected
// new window counts as the operator's whatever its host, and anything not top-level is a frame.
TEST(OriginOf, TheOperatorsDocumentIsTheTopLevelOneOfTheLaunchersHost) {
    struct Case {
        bool topLevel;
        bool redirectedNewWindow;
        const wchar_t* documentHost;
        const wchar_t* operatorHost;
        NavigationOrigin origin;
    } cases[] = {
        {true, false, L"www.kivo.example", L"www.kivo.example", kOperator},
        {true, false, L"evil.example", L"www.kivo.example", kForeign},
        {true, false, L"www.kivo.example:81", L"www.kivo.example", kForeign},
        {true, false, L"", L"", kForeign},  // no page of the launcher's yet
        {true, false, L"", L"www.kivo.example", kForeign},
        {true, true, L"evil.example", L"www.kivo.example", kOperator},  // honoured only from the operator
        {false, false, L"www.kivo.example", L"www.kivo.example", kFrame},
        {false, true, L"www.kivo.example", L"www.kivo.example", kFrame},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OriginOf(c.topLevel, c.redirectedNewWindow, c.documentHost, c.operatorHost), c.origin)
            << c.topLevel << c.redirectedNewWindow << " " << c.documentHost;
}

// The requesting URL's host must match the operator host, still matching with upper-case letters
// or an explicit port, and the origin must be the operator's. A longer host that only starts with
// it, an empty URL or an empty operator host is refused.
TEST(MayOpenNewWindow, OnlyForTheOperatorsDocumentAskingItself) {
    const std::wstring host = L"www.kivo.example";
    EXPECT_TRUE(MayOpenNewWindow(kOperator, L"http://www.kivo.example/zu2/launcher", host));
    EXPECT_TRUE(MayOpenNewWindow(kOperator, L"https://WWW.kivo.example:443/", host));
    EXPECT_FALSE(MayOpenNewWindow(kOperator, L"http://ads.example/frame.html", host)) << "a frame asked";
    EXPECT_FALSE(MayOpenNewWindow(kOperator, L"http://www.kivo.example.evil.example/", host));
    EXPECT_FALSE(MayOpenNewWindow(kOperator, L"", host));
    EXPECT_FALSE(MayOpenNewWindow(kForeign, L"http://www.kivo.example/zu2/launcher", host));
    EXPECT_FALSE(MayOpenNewWindow(kFrame, L"http://www.kivo.example/zu2/launcher", host));
    EXPECT_FALSE(MayOpenNewWindow(kOperator, L"about:blank", L""));
}

// noScroll is set when the portal host starts at an index below 10, so index 9 counts and index 10
// does not, and a host placed later in a query string is too far in.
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
    for (const Case& c : cases) EXPECT_EQ(DecideNavigation(c.url, kOperator, false, kPortal).noScroll, c.noScroll) << c.url;
}

// Appends every call, marked with its own tag, to a vector held by reference and shared between
// recorders, so the order across handlers shows; the vector must outlive every recorder.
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

// Firing with no handlers does nothing. After that, each Fire calls the handlers in the order they
// subscribed, giving four calls for two fires and two handlers, with param and source passed
// through unchanged, negative source included.
TEST(CWebNotify, HandlersRunInSubscriptionOrderWithArgumentsUnchanged) {
    std::vector<Recorder::Call> calls;
    Recorder first{1, calls}, second{2, calls};
    CWebNotify notify;
    notify.Fire(WN_DOCUMENT_COMPLETE, 0, 0);  // nobody listening: nothing happens
    notify.Subscribe(&first, &Recorder::OnNotify);
    notify.Subscribe(&second, &Recorder::OnNotify);
    int out = 0;
    // A local's address goes in as param to show it arrives as the same integer.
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

// The list owns handlers added with AddHandler, so leaving the scope destroys both Counted objects
// and destroyed becomes 2. destroyed is static because a local class cannot use the function's
// automatic variables.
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
