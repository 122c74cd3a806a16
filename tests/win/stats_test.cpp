// The statistics reports as the reference operator receives them, and the report starts end to end.
#include "telemetry/install_stats.h"

#include <gtest/gtest.h>

#include "base/build_hosts.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "base/profile.h"
#include "telemetry/core/report_urls.h"
#include "telemetry/machine_id.h"
#include "telemetry/netbar.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

// Copies one char per wchar_t with no code-page conversion, so the result can be compared byte for
// byte with request paths.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Gives 09:00 local time on the given day, with minutes and seconds zero. std::tm counts years
// from 1900 and months from 0, so Day(2026, 12, 12) holds tm_year 126 and tm_mon 11.
std::tm Day(int year, int month, int day) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = 9;
    return time;
}

class Stats : public ::testing::Test {
protected:
    // The host override takes the text after the first seven characters of the operator's base
    // URL, so the module's requests reach the reference operator. The destructor sets it back to
    // empty.
    Stats() { OverrideHostsForTesting(OperatorUrl(L"").substr(7)); }
    ~Stats() override {
        // The module is destroyed while the host override still applies. It also goes before
        // folders_, which is declared first and so is destroyed last.
        app_.reset();
        OverrideHostsForTesting(L"");
    }

    // Builds a fresh module as if the process had started with `arguments` (which begin with a
    // space, or are empty) at `now`. The previous module is destroyed first, so two modules never
    // exist together.
    CGlobalModule& Start(const std::wstring& arguments, const std::tm& now = Day(2026, 12, 12)) {
        app_.reset();
        ModuleSetup setup = ModuleSetup::FromProcess();
        setup.commandLine = L"KivoFerry.exe" + arguments;
        setup.now = now;
        app_ = std::make_unique<CGlobalModule>(setup);
        return *app_;
    }

    std::string Guid() { return Narrow(ReadIniString(L"Install", L"GUID", L"")); }

    // The counting-page requests that carry this installation's GUID, once `count` have arrived.
    std::vector<std::string> Counted(size_t count) {
        // The GUID is read again on each check, so a GUID written by the report being awaited is
        // matched. After kHangMs this returns whatever arrived, and the caller's size check then
        // fails.
        std::vector<std::string> paths;
        PumpUntil([&] {
            paths = CountedSoFar();
            return paths.size() >= count;
        });
        return paths;
    }
    std::vector<std::string> CountedSoFar() {
        std::vector<std::string> paths;
        // The closing "&" makes the whole GUID part of the match, so only requests carrying
        // exactly this GUID are kept.
        for (const Json::Value& request : ServerRequests("&ext_4=" + Guid() + "&")) paths.push_back(request["path"].asString());
        return paths;
    }

    // ext_1 names the kind of start, per the tests below: 2 or 3 for an install depending on
    // InstallType, 4 for a logon start, 5 for a plain start and 6 for an uninstall. ext_6 is "1"
    // when DetectNetbar returns 0 or more, else "2".
    static std::string Expected(int ext1, const std::string& guid) {
        return "/controller/istat.controller.php?item=5270kqm3x8&platform=Marlo&game_id=577&ext_1=" +
               std::to_string(ext1) + "&ext_2=Reruzidu&ext_3=dusk&ext_4=" + guid + "&ext_5=" + Narrow(GetMachineId()) +
               "&ext_6=" + (DetectNetbar() >= 0 ? "1" : "2") + "&browser_type=3000";
    }

    TestFolders folders_;
    std::unique_ptr<CGlobalModule> app_;
};

TEST_F(Stats, AFirstRunMakesTheGuidOnceAndLaterRunsSendTheSameOne) {
    // The first report creates the GUID and stores the install time from setup.now, which Day sets
    // to 09:00.
    Start(L" /setupsucc").stats.ReportInstall();
    const std::string guid = Guid();
    ASSERT_EQ(guid.size(), 32u);
    EXPECT_EQ(guid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
    EXPECT_EQ(ReadIniString(L"Install", L"InstallTime", L""), L"2026-12-12 09:00:00");
    EXPECT_EQ(Counted(1), std::vector<std::string>{Expected(2, guid)});
    // A plain start reuses the stored GUID. Both requests carry it, so the active report is the
    // last entry of Counted(2).
    Start(L"").stats.ReportActive();
    EXPECT_EQ(Guid(), guid);
    EXPECT_EQ(Counted(2).back(), Expected(5, guid));
}

TEST_F(Stats, Ext1FollowsTheInstallTypeAndTheLogonStart) {
    struct Case {
        const wchar_t* installType;
        const wchar_t* arguments;
        bool install;  // else active
        int ext1;
    } cases[] = {
        {L"1", L" /setupsucc", true, 3},
        {L"2", L" /setupsucc", true, 2},
        {L"", L" /autorun", false, 4},
        {L"", L"", false, 5},
    };
    for (const Case& c : cases) {
        // Clearing the GUID makes each case a new installation, so Counted(1) sees only that
        // case's request.
        WriteIniString(L"Install", L"GUID", L"");  // a new installation each time
        WriteIniString(L"Install", L"InstallType", c.installType);
        CGlobalModule& app = Start(c.arguments);
        if (c.install) app.stats.ReportInstall();
        else app.stats.ReportActive();
        const auto paths = Counted(1);
        ASSERT_EQ(paths.size(), 1u) << c.arguments;
        EXPECT_EQ(paths[0], Expected(c.ext1, Guid())) << c.arguments;
    }
}

TEST_F(Stats, TheActiveReportGoesOutOncePerProcess) {
    CGlobalModule& app = Start(L"");
    app.stats.ReportActive();
    app.stats.ReportActive();
    ASSERT_EQ(Counted(1).size(), 1u);
    // Once no download is queued or being served, a second report would already have arrived, so
    // the later count shows that none was sent.
    ASSERT_TRUE(PumpUntilDownloadsEnd());
    EXPECT_EQ(CountedSoFar().size(), 1u) << "a second one never comes";
}

TEST_F(Stats, TheUninstallSaysWhetherItIsTheInstallDay) {
    struct Case {
        std::tm now;
        const char* tail;
    } cases[] = {{Day(2026, 12, 10), "&position=1&ext_7=20261210"}, {Day(2026, 12, 11), "&position=2&ext_7=20261210"}};
    for (const Case& c : cases) {
        WriteIniString(L"Install", L"GUID", L"");
        // The install is at 23:00 on the 10th. A report at 09:00 on the 10th gives position=1, and
        // one at 09:00 on the 11th, only ten hours later, gives position=2. So the comparison is
        // by calendar date. ext_7 is the install date in both cases.
        WriteIniString(L"Install", L"InstallTime", L"2026-12-10 23:00:00");
        Start(L" /uninstallsucc", c.now).stats.ReportUninstall();
        const auto paths = Counted(1);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0], Expected(6, Guid()) + c.tail);
    }
}

TEST_F(Stats, TheSocialAccountLoginGoesToThePixel) {
    const std::string account = UniqueMarker().substr(3);
    Start(L"").stats.ReportThirdInstall(account, L"9", L"weibo", 12);
    const std::string path = "/ps.gif?id=38&la=" + account;
    ASSERT_TRUE(PumpUntil([&] { return !ServerRequests(path + "&").empty(); }));
    EXPECT_EQ(ServerRequests(path + "&")[0]["path"].asString(),
              path + "&gid=577&sid=9&e1=Reruzidu&e2=dusk&e3=3000&e4=wd&e5=wd&e6=wd&e7=weibo&e8=12");
}

// Values holding query syntax, blanks or characters beyond ASCII arrive as themselves: each is one
// value, percent-encoded as UTF-8, and nothing of it spills into another parameter.
TEST_F(Stats, ValuesThatLookLikeQuerySyntaxStayOneValue) {
    const std::string marker = UniqueMarker().substr(3);
    struct Case {
        std::string account;  // narrow, in the system code page (936 under the tests)
        const wchar_t* platform;
        std::string la, e7;
    } cases[] = {
        {marker + "a&e8=99#x", L"qq&e8=1", marker + "a%26e8%3D99%23x", "qq%26e8%3D1"},
        {marker + "b 50%+1", L"we chat+%", marker + "b%2050%25%2B1", "we%20chat%2B%25"},
        {marker + "c\xCD\xE6\xBC\xD2", L"微信#", marker + "c%E7%8E%A9%E5%AE%B6", "%E5%BE%AE%E4%BF%A1%23"},
    };
    CGlobalModule& app = Start(L"");
    for (const Case& c : cases) {
        // The server id "9 #" shows that a blank becomes %20, not +, and that # becomes %23.
        app.stats.ReportThirdInstall(c.account, L"9 #", c.platform, PlatformCode(c.platform));
        const std::string path = "/ps.gif?id=38&la=" + c.la + "&";
        ASSERT_TRUE(PumpUntil([&] { return !ServerRequests(path).empty(); })) << c.la;
        EXPECT_EQ(ServerRequests(path)[0]["path"].asString(),
                  path + "gid=577&sid=9%20%23&e1=Reruzidu&e2=dusk&e3=3000&e4=wd&e5=wd&e6=wd&e7=" + c.e7 + "&e8=0");
    }
}

TEST_F(Stats, ReportStartsSendOneRequestShowNoWindowAndEndWithZeroEvenWithTheServerDown) {
    for (bool serverUp : {true, false}) {
        for (const wchar_t* mode : {L" /setupsucc", L" /uninstallsucc"}) {
            if (!serverUp) OverrideHostsForTesting(L"127.0.0.1:1");
            WriteIniString(L"Install", L"GUID", L"");
            CGlobalModule& app = Start(mode);
            app.settings.instance = GetModuleHandleW(nullptr);
            wcscpy(app.settings.windowClass, L"KivoFerryStats");
            RegisterWindowClass();
            // The launcher ends with 0 whether or not the report got through. The login window
            // stays hidden, and the back form is never created.
            EXPECT_EQ(RunLauncher(), 0) << Narrow(mode);
            EXPECT_FALSE(IsWindowVisible(app.formLogin.GetHwnd()));
            EXPECT_EQ(app.formBack.GetHwnd(), nullptr);
            if (serverUp) {
                EXPECT_EQ(Counted(1).size(), 1u) << Narrow(mode);
            }
        }
    }
}

}  // namespace
