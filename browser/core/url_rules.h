// What a browser view does with a navigation that is about to start: which notification it raises,
// whether it cancels it and whether the page gets scroll bars. Pure: the view applies the decision.
#pragma once

#include <string>

// Where a navigation starts. Only the operator's own top-level document may make the launcher act.
enum class NavigationOrigin {
    kOperatorTop,  // the top-level document, from the operator
    kForeignTop,   // the top-level document, from anyone else
    kFrame,        // a frame inside the document, whoever it is from
};

// `documentHost`: the host of the current top-level document (`UrlHost`); `operatorHost`: the host of
// the page the launcher itself navigated to. `redirectedNewWindow`: the view is carrying out a new-window
// request that the operator's document made.
NavigationOrigin OriginOf(bool topLevel, bool redirectedNewWindow, const std::wstring& documentHost,
                          const std::wstring& operatorHost);

// Whether a new-window request may go on: the top-level document and the one that asked (`contextUrl`,
// which is a frame's when a frame asked) must both be the operator's.
bool MayOpenNewWindow(NavigationOrigin document, const std::wstring& contextUrl, const std::wstring& operatorHost);

struct NavigationDecision {
    static constexpr int kNone = -1;

    int notification = kNone;     // a WN_ code, or kNone
    bool cancel = false;          // before the handlers have had their say
    bool setsScroll = false;      // the view's scroll rule becomes `noScroll`
    bool noScroll = false;
    bool recordUrl = false;       // the view's current URL becomes this one
    bool newWindowHandled = false;  // the pending new-window request was this navigation
};

// `newWindowPending`: the view redirected a new-window request to itself and this is its navigation.
// `portalHost`: the portal's host name, whose pages are shown without scroll bars.
// A navigation from anywhere but the operator's top-level document that would start the game, a repair
// or an outside program is cancelled and reported to nobody; a frame's other navigations go on unseen.
NavigationDecision DecideNavigation(const std::wstring& url, NavigationOrigin origin, bool newWindowPending,
                                    const std::wstring& portalHost);
