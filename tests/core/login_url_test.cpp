/*
 * Tests the full URL that BuildLoginUrl builds from fixed inputs, how it shortens the stored
 * install time to a date, and FormatLocalTime with the format that install time is stored in. At
 * builds a std::tm from ordinary calendar numbers. Inputs fixes every field except the run count
 * and the install time.
 */
#include "app/core/login_url.h"
#include "base/core/text.h"

#include <gtest/gtest.h>

namespace {

// std::tm counts years from 1900 and months from 0, and these offsets let the tests write plain
// dates.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

LoginUrlInputs Inputs(int runCount, const std::wstring& installTime) {
    LoginUrlInputs in;
    in.webHost = L"127.0.0.1:8080";
    in.refer = L"Reruzidu";
    in.uid = L"dusk";
    in.installTime = installTime;
    in.runCount = runCount;
    // With this fixed clock, curtime in every URL reads 20261203090507.
    in.now = At(2026, 12, 3, 9, 5, 7);
    return in;
}

// This fixed head starts every URL, and the varying query keys follow it.
const std::wstring kBase = L"http://127.0.0.1:8080/zu2/launcher?showlogintype=100&cid=102&scid=zu2_wdzc&";

// Only a run count of 1 adds regtimes=1. Counts of 2 and 0 give the same tail, each with its own
// runcount.
TEST(BuildLoginUrl, FullTextForFirstSecondAndUncountedStarts) {
    struct Case {
        int runCount;
        std::wstring tail;
    } cases[] = {
        {1, L"runcount=1&curtime=20261203090507&showlogintype=2&regtimes=1&pagetype=1&thirdlogin=1"},
        {2, L"runcount=2&curtime=20261203090507&showlogintype=2&pagetype=1&thirdlogin=1"},
        {0, L"runcount=0&curtime=20261203090507&showlogintype=2&pagetype=1&thirdlogin=1"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(BuildLoginUrl(Inputs(c.runCount, L"2026-11-28 22:10:00")),
                  kBase + L"refer=Reruzidu&uid=dusk&version=3000&installtime=20261128&" + c.tail)
            << c.runCount;
    }
}

// Takes at most the first ten characters and drops the dashes in them, so "garbage-text-here"
// keeps "garbage-te", which becomes "garbagete".
TEST(BuildLoginUrl, InstallDateIsFirstTenCharactersWithoutDashes) {
    struct Case {
        std::wstring installTime, date;
    } cases[] = {
        {L"2025-01-02 03:04:05", L"20250102"},
        {L"2025-1-2", L"202512"},  // shorter than ten: used whole
        {L"", L""},
        {L"garbage-text-here", L"garbagete"},
    };
    for (auto& c : cases) {
        const std::wstring url = BuildLoginUrl(Inputs(2, c.installTime));
        // The date is looked for between its neighbouring keys, so an empty date must still leave
        // both of them in place.
        EXPECT_NE(url.find(L"&installtime=" + c.date + L"&runcount="), std::wstring::npos) << url;
    }
}

TEST(FormatLocalTime, StoredInstallTimeFormat) {
    EXPECT_EQ(FormatLocalTime(At(2026, 1, 9, 7, 8, 9), L"%Y-%m-%d %H:%M:%S"), L"2026-01-09 07:08:09");
}

}  // namespace
