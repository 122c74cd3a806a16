// What a browser view does with a navigation that is about to start: which notification it raises,
// whether it cancels it and whether the page gets scroll bars. Pure: the view applies the decision.
#pragma once

#include <string>

struct NavigationDecision {
    static constexpr int kNone = -1;

    int notification = kNone;     // a WN_ code, or kNone
    bool cancel = false;          // before the handlers have had their say
    bool noScroll = false;
    bool recordUrl = false;       // the view's current URL becomes this one
    bool newWindowHandled = false;  // the pending new-window request was this navigation
};

// `newWindowPending`: the view redirected a new-window request to itself and this is its navigation.
// `portalHost`: the portal's host name, whose pages are shown without scroll bars.
NavigationDecision DecideNavigation(const std::wstring& url, bool newWindowPending, const std::wstring& portalHost);
