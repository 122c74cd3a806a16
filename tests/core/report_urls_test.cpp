#include "telemetry/core/report_urls.h"

#include <gtest/gtest.h>

namespace {

// Only ext1 and netbar vary; every other field is fixed text so the full expected URLs can be
// written out.
CountingReport Report(int ext1, bool netbar) {
    CountingReport r;
    r.ext1 = ext1;
    r.refer = L"Reruzidu";
    r.uid = L"dusk";
    r.guid = L"0123456789ABCDEF0123456789ABCDEF";
    r.machineId = L"d41d8cd98f00b204e9800998ecf8427e";
    r.netbar = netbar;
    return r;
}

TEST(ReportUrls, CountingPageQueryInItsFixedOrder) {
    EXPECT_EQ(CountingUrl(L"stats.example:81", Report(5, false)),
              L"http://stats.example:81/controller/istat.controller.php?item=5270kqm3x8&platform=Marlo&game_id=577"
              L"&ext_1=5&ext_2=Reruzidu&ext_3=dusk&ext_4=0123456789ABCDEF0123456789ABCDEF"
              L"&ext_5=d41d8cd98f00b204e9800998ecf8427e&ext_6=2&browser_type=3000");
    // netbar true sends ext_6=1, while false sends ext_6=2, as the full URL above shows.
    EXPECT_NE(CountingUrl(L"h", Report(3, true)).find(L"&ext_1=3&"), std::wstring::npos);
    EXPECT_NE(CountingUrl(L"h", Report(3, true)).find(L"&ext_6=1&"), std::wstring::npos);
}

// position is 1 when the install time begins with today's date and 2 otherwise. ext_7 is the
// install time's date part with hyphens dropped, so a shorter value gives fewer digits and an
// empty one gives an empty ext_7.
TEST(ReportUrls, UninstallAddsPositionAndTheInstallDay) {
    struct Case {
        const wchar_t* installTime;
        const wchar_t* today;
        const wchar_t* tail;
    } cases[] = {
        {L"2026-12-12 08:30:00", L"2026-12-12", L"&position=1&ext_7=20261212"},
        {L"2026-12-11 23:59:59", L"2026-12-12", L"&position=2&ext_7=20261211"},
        {L"2026-12", L"2026-12-12", L"&position=2&ext_7=202612"},  // shorter than a date
        {L"", L"2026-12-12", L"&position=2&ext_7="},
    };
    for (const Case& c : cases) {
        const std::wstring url = UninstallUrl(L"h", Report(6, false), c.installTime, c.today);
        EXPECT_EQ(url, CountingUrl(L"h", Report(6, false)) + c.tail) << c.installTime;
    }
}

TEST(ReportUrls, SocialLoginPixelWithTheChannelThreeTimes) {
    // The channel appears as text in e7, and PlatformCode's number for it fills e8.
    SocialLoginReport r{L"player01", L"9", L"Reruzidu", L"dusk", L"weibo", PlatformCode(L"weibo")};
    EXPECT_EQ(PixelUrl(L"pixel.example", r),
              L"http://pixel.example/ps.gif?id=38&la=player01&gid=577&sid=9&e1=Reruzidu&e2=dusk&e3=3000"
              L"&e4=wd&e5=wd&e6=wd&e7=weibo&e8=12");
}

// Every value from outside stays one value: what a server's query parser reads back is the text itself.
TEST(ReportUrls, EveryValueIsPercentEncodedAsUtf8) {
    // Each Chinese character becomes three UTF-8 bytes, and a space becomes %20 rather than "+".
    // The characters &, #, +, = and % are escaped, so none can end a field or start a new one.
    SocialLoginReport social{L"玩家 a&b", L"9#1", L"r+f", L"u=1", L"we chat&x=1", 0};
    EXPECT_EQ(PixelUrl(L"p", social),
              L"http://p/ps.gif?id=38&la=%E7%8E%A9%E5%AE%B6%20a%26b&gid=577&sid=9%231&e1=r%2Bf&e2=u%3D1&e3=3000"
              L"&e4=wd&e5=wd&e6=wd&e7=we%20chat%26x%3D1&e8=0");
    CountingReport counting = Report(6, false);
    counting.refer = L"50%";
    counting.uid = L"a#b";
    counting.guid = L"g&h";
    counting.machineId = L"m i";
    // Hyphens are dropped from the install time before encoding, so "20&6-12-12" becomes
    // "20&61212" and then "20%2661212".
    EXPECT_EQ(UninstallUrl(L"h", counting, L"20&6-12-12", L"2026-12-12"),
              L"http://h/controller/istat.controller.php?item=5270kqm3x8&platform=Marlo&game_id=577&ext_1=6"
              L"&ext_2=50%25&ext_3=a%23b&ext_4=g%26h&ext_5=m%20i&ext_6=2&browser_type=3000&position=2"
              L"&ext_7=20%2661212");
}

TEST(ReportUrls, PlatformCodes) {
    struct Case {
        const wchar_t* name;
        int code;
    } cases[] = {{L"qq", 11}, {L"weibo", 12}, {L"wechat", 13}, {L"QQ", 0}, {L"", 0}, {L"facebook", 0}};
    // Matching is exact: "QQ", the empty name and an unknown name all give 0.
    for (const Case& c : cases) EXPECT_EQ(PlatformCode(c.name), c.code) << c.name;
}

}  // namespace
