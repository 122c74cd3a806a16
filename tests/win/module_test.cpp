/*
 * Tests that constructing CGlobalModule from a ModuleSetup reads and writes the ini file, builds
 * the login URL and the folder names, and makes App() return the newest live instance. Each test
 * makes a TestFolders first, and the ini values the test writes before construction are the ones
 * the module then reads. Start pins the clock, so the install time and curtime in the URL can be
 * given exactly. The last test checks that ShowMessageBox reaches a MessageBoxRecorder.
 */
#include "app/global_module.h"

#include <gtest/gtest.h>

#include "base/profile.h"
#include "kf_build_config.h"
#include "tests/win/test_support.h"

namespace {

ModuleSetup Start(const std::wstring& arguments) {
    ModuleSetup setup;
    // Arguments are appended right after the quoted program path, so each caller passes them with
    // a leading space, as in L" /autorun".
    setup.commandLine = L"\"C:\\Kivo\\KivoFerry.exe\"" + arguments;
    setup.now.tm_year = 2026 - 1900;
    // tm_mon counts from zero, so 11 is December: the module turns this clock into curtime
    // 20261203090507 and, on a first start, into the InstallTime 2026-12-03 09:05:07.
    setup.now.tm_mon = 11;
    setup.now.tm_mday = 3;
    setup.now.tm_hour = 9;
    setup.now.tm_min = 5;
    setup.now.tm_sec = 7;
    return setup;
}

// installDate is the stored InstallTime cut to year, month and day, e.g. 2025-02-14 20:00:00 gives
// 20250214; extra goes between the second showlogintype and pagetype, which is where a first
// start's &regtimes=1 appears.
std::wstring LoginUrl(const std::wstring& installDate, int runCount, const std::wstring& extra) {
    return std::wstring(L"http://") + KF_WEB_HOST +
           L"/zu2/launcher?showlogintype=100&cid=102&scid=zu2_wdzc&refer=Reruzidu&uid=dusk&version=3000&installtime=" +
           installDate + L"&runcount=" + std::to_wstring(runCount) + L"&curtime=20261203090507&showlogintype=2" +
           extra + L"&pagetype=1&thirdlogin=1";
}

TEST(GlobalModule, FirstStartWritesInstallTimeAndRunCountAndMarksTheUrl) {
    TestFolders folders;
    CGlobalModule app(Start(L""));
    EXPECT_EQ(&App(), &app);
    // With no ini values, the clock from Start becomes the install time and the count starts at 1.
    EXPECT_EQ(ReadIniString(L"Install", L"InstallTime", L""), L"2026-12-03 09:05:07");
    EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", -1), 1);
    EXPECT_EQ(app.settings.runCount, 1);
    EXPECT_EQ(app.settings.loginUrl, LoginUrl(L"20261203", 1, L"&regtimes=1"));
}

TEST(GlobalModule, SecondStartCountsOnAndKeepsTheInstallTime) {
    TestFolders folders;
    WriteIniString(L"Install", L"InstallTime", L"2025-02-14 20:00:00");
    WriteIniString(L"Common", L"RunCount", L"1");
    // /autorun is still a counted start: the stored 1 becomes 2, and the URL carries no regtimes
    // pair.
    CGlobalModule app(Start(L" /autorun"));
    EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", -1), 2);
    EXPECT_EQ(ReadIniString(L"Install", L"InstallTime", L""), L"2025-02-14 20:00:00");
    EXPECT_EQ(app.settings.loginUrl, LoginUrl(L"20250214", 2, L""));
}

TEST(GlobalModule, OnlyCountedStartsTouchTheRunCount) {
    // urlCount is the runcount that settings and the URL show, and stored is what the ini holds
    // afterwards: /setupsucc and /ShowDeskTop put 0 in the URL and leave the stored 5 alone, while
    // /uninstallsucc counts 5 up to 6.
    struct Case {
        std::wstring arguments;
        int urlCount;
        int stored;
    } cases[] = {
        {L" /setupsucc", 0, 5},
        {L" /ShowDeskTop", 0, 5},
        {L" /uninstallsucc", 6, 6},
    };
    for (auto& c : cases) {
        TestFolders folders;
        WriteIniString(L"Common", L"RunCount", L"5");
        WriteIniString(L"Install", L"InstallTime", L"2025-02-14 20:00:00");
        CGlobalModule app(Start(c.arguments));
        EXPECT_EQ(app.settings.runCount, c.urlCount) << c.arguments;
        EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", -1), c.stored) << c.arguments;
        EXPECT_EQ(app.settings.loginUrl, LoginUrl(L"20250214", c.urlCount, L"")) << c.arguments;
        // Calling GetRunCount after construction returns the same value, and the next line checks
        // that the ini was not counted a second time.
        EXPECT_EQ(app.GetRunCount(), c.urlCount) << "counted once per start";
        EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", -1), c.stored) << c.arguments;
    }
}

TEST(GlobalModule, DefaultsWithoutAConfigurationFile) {
    TestFolders folders;
    CGlobalModule app(Start(L""));
    // KF_DOWNLOAD_HOST comes from kf_build_config.h, so the default URLs follow the build.
    const std::wstring download = std::wstring(L"http://") + KF_DOWNLOAD_HOST;
    EXPECT_EQ(app.settings.versionCheckUrl, download + L"/Kivo/dusk/official/app.ini");
    EXPECT_EQ(app.settings.versionDownloadUrl, download + L"/Kivo/dusk/official/Kivodusk.exe");
    EXPECT_EQ(app.settings.refer, L"Reruzidu");
    EXPECT_EQ(app.settings.uid, L"dusk");
    EXPECT_EQ(app.settings.topMost, 0);
    EXPECT_EQ(app.settings.autoRun, 0);
}

TEST(GlobalModule, ConfigurationFileOverridesTheDefaults) {
    TestFolders folders;
    WriteIniString(L"Common", L"VersionCheck", L"http://127.0.0.1:9/app.ini");
    WriteIniString(L"Common", L"VersionDownLoad", L"http://127.0.0.1:9/up.exe");
    WriteIniString(L"Common", L"Refer", L"渠道");
    WriteIniString(L"Common", L"UID", L"u7");
    // TopMost is kept as written: 2 is not narrowed to 0 or 1.
    WriteIniString(L"Common", L"TopMost", L"2");
    WriteIniString(L"Common", L"AutoRun", L"1");
    CGlobalModule app(Start(L""));
    EXPECT_EQ(app.settings.versionCheckUrl, L"http://127.0.0.1:9/app.ini");
    EXPECT_EQ(app.settings.versionDownloadUrl, L"http://127.0.0.1:9/up.exe");
    EXPECT_EQ(app.settings.refer, L"渠道");
    EXPECT_EQ(app.settings.uid, L"u7");
    EXPECT_EQ(app.settings.topMost, 2);
    EXPECT_EQ(app.settings.autoRun, 1);
    // The refer text reaches the login URL as it stands, with no percent-encoding.
    EXPECT_NE(app.settings.loginUrl.find(L"&refer=渠道&uid=u7&"), std::wstring::npos) << app.settings.loginUrl;
}

TEST(GlobalModule, FoldersAndClientNames) {
    TestFolders folders;
    CGlobalModule app(Start(L""));
    // Settings keep folders with forward slashes; gameDir is baseDir plus client/, while the other
    // update folders stay relative.
    const std::wstring program = ForwardSlashes(folders.Program());
    EXPECT_EQ(app.settings.baseDir, program);
    EXPECT_EQ(app.update->gameDir, program + L"client/");
    EXPECT_EQ(app.update->clientFolder, L"client/");
    EXPECT_EQ(app.update->releaseDir, L"client/zuRelease/");
    EXPECT_EQ(app.update->debugDir, L"client/zuDebug/");
    EXPECT_EQ(app.update->clientExe, L"zu.exe");
    EXPECT_FALSE(app.update->updating);
    EXPECT_FALSE(app.update->repairing);
    EXPECT_TRUE(app.settings.payServer.empty() && app.settings.payUser.empty() && app.update->loadInfo.empty());
}

TEST(GlobalModule, ATestInstanceStandsInWhileItLives) {
    TestFolders folders;
    CGlobalModule outer(Start(L""));
    {
        // The inner instance takes over App() on construction, and the outer one is back once the
        // inner one is destroyed.
        CGlobalModule inner(Start(L" /setupsucc"));
        EXPECT_EQ(&App(), &inner);
    }
    EXPECT_EQ(&App(), &outer);
}

TEST(MessageBoxSeam, EveryBoxReachesTheInstalledHandler) {
    MessageBoxRecorder boxes;
    // Only the first box gets the queued IDNO; the MB_OK box after it is expected to return IDOK,
    // and the recorder keeps text, caption and type of both in order.
    boxes.Answer(IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, L"此操作將退出遊戲，是否繼續？", L"提示", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, L"second", L"Error", MB_OK), IDOK);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, L"此操作將退出遊戲，是否繼續？");
    EXPECT_EQ(boxes.Shown()[0].caption, L"提示");
    EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
}

}  // namespace
