// The update road end to end: from a game-login URL to a started game client, against the reference
// operator serving a published game.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/core/text.h"
#include "base/folders.h"
#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"
#include "update/core/manifest_format.h"
#include "update/core/sha256.h"
#include "update/core/space_rules.h"
#include "update/disk_space.h"
#include "update/manifest_file.h"
#include "update/game_client.h"
#include "base/profile.h"
#include "update/update_driver.h"
#include "update/version_check.h"
#include "telemetry/netbar.h"

namespace {

// The default game: a small text file, an empty file in a subfolder, a 10240-byte file with
// non-ASCII folder and file names, and a 300000-byte file. Tests copy this map and change entries
// to make later versions.
const std::map<std::wstring, std::string> kGame = {
    {L"data\\a.txt", "hello"},
    {L"data\\sub\\empty.dat", ""},
    {L"中文目录\\图片.png", std::string(10240, '\x5a')},
    {L"res\\big.bin", std::string(300000, 'b')},
};

class Road : public RoadTest {
protected:
    // Paths of every request the download host logged below this test's marker folder, oldest
    // first, so a test can slice off a later run's requests by index.
    std::vector<std::string> RequestedPaths() {
        std::vector<std::string> paths;
        for (const auto& request : DownloadRequests("/" + Marker() + "/")) paths.push_back(request["path"].asString());
        return paths;
    }

    // Matches substrings, so a part such as "manifest" covers every manifest name.
    static bool Requested(const std::vector<std::string>& paths, const std::string& part) {
        for (const auto& path : paths)
            if (path.find(part) != std::string::npos) return true;
        return false;
    }
};

// The road's main cases against each kind of download host.
using RoadFrom = FromEachHost<Road>;

// Each TEST_P of RoadFrom runs once per host, and HostName gives each run its suffix.
INSTANTIATE_TEST_SUITE_P(Hosts, RoadFrom, ::testing::Values(Host::kOperator, Host::kNginx), HostName);

TEST_P(RoadFrom, FirstInstallFromThePackageStartsTheClientWithItsCommandLine) {
    Publish(kGame, PublishVersions());
    const std::wstring pack = GameFolder() + L"zuReleasePack\\";
    CreateDirectories(pack);
    // The update must remove a package file of another version, and must keep a file that does not
    // match the package naming.
    WriteFileBytes(pack + L"zu.zipold00001", "a package of another version");
    WriteFileBytes(pack + L"notes.txt", "not a package");
    // server_id carries the marker, so the pay request below can be found by it in the operator's
    // log.
    const std::wstring url = LoginUrl("&miniver=pack00000001&server_id=" + Marker());
    ASSERT_TRUE(RunUpdate(url));
    EXPECT_TRUE(boxes_.Shown().empty()) << std::string(boxes_.Shown()[0].text.begin(), boxes_.Shown()[0].text.end());
    ExpectInstalled();
    // The stored name ends in the first four and last four characters of the version tag, so
    // main00000001 gives main0001; the package below is named the same way.
    EXPECT_TRUE(FileExists(GameFolder() + L"zuRelease\\zu.manifestmain0001"));
    EXPECT_FALSE(FileExists(pack + L"zu.zipold00001")) << "removed before the new package is fetched";
    EXPECT_FALSE(FileExists(pack + L"zu.zippack0001")) << "removed once installed";
    EXPECT_TRUE(FileExists(pack + L"notes.txt"));

    const std::string payRequest = "/login/init_token_v3?forward=http%3A%2F%2F" + OperatorHostPath("").substr(0, 9) +
                                   "%3A" + std::to_string(OperatorPort()) +
                                   "%2Fpay%2F%3Fpay_source%3D2%26game_id%3D105%26server_id%3D" + Marker();
    const auto pay = ServerRequests(payRequest);
    ASSERT_EQ(pay.size(), 1u) << "the pay link was asked for exactly once";
    const std::string log = ClientLog();
    // The client's command line must hold the expected resinfover form, the whole login URL after
    // -loadInfo, and a pay URL ending in its token parameter, whose value is not checked.
    const std::string expected = " -ferry -resinfover1.0..0.7 -loadInfo" + std::string(url.begin(), url.end()) +
                                 " -payUrlhttp://127.0.0.1:" + std::to_string(OperatorPort()) + "/pay?token=";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    const auto paths = RequestedPaths();
    EXPECT_TRUE(Requested(paths, "zuReleasePack/zu.zippack0001"));
    EXPECT_FALSE(Requested(paths, "zu.manifest")) << "the package brings the manifests";
}

// What support reads after an update: each step's time, what came from where, and no login data.
TEST_F(Road, AnUpdateLeavesItsStepsInTheSupportLogWithoutLoginData) {
    Publish(kGame, PublishVersions());
    // These are login values that must not reach the log; the loop at the end searches for each of
    // them.
    const std::string secrets = "&account=kf_acct_7&password=kf_pw_9&server_id=" + Marker();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001" + secrets)));
    std::map<std::wstring, std::string> next = kGame;
    next[L"data\\a.txt"] = "hello again";
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    // Only the pack and the main manifest change, while manifest2 stays plus00000002, which the
    // log then reports as stored.
    Publish(next, v2);
    Restart();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000002" + secrets)));

    const std::string log = ReadFileBytes(folders_.UserData() + L"Ferry.log");
    const std::string server = "http://" + OperatorHostPath("/" + Marker());
    // The fragments are listed in the order an update writes them, but each one is searched for
    // anywhere in the log; a trailing ": " leaves the timing that follows unchecked.
    const std::string expected[] = {
        "update: release, from http://127.0.0.1/game, 1 download hosts",
        "fetched miniver ini " + server + "/miniver_vpack00000001.ini: ",
        "update step version files: ",
        "update: no stored manifests, the full package zu.zippack0001",
        "fetched package " + server + "/zuReleasePack/zu.zippack0001: ",
        "update step package download: ",
        "update step package install: ",
        "update: manifests zu.manifestmain0003 (to fetch), zus.manifestplus0002 (stored)",
        "fetched main manifest " + server + "/zuRelease/zu.manifestmain0003: ",
        ": 1 of 4 files to fetch, ",  // the two zu.exe share one entry
        "update step manifests: ",
        "fetched file " + server + "/data\\a.txt",
        "update step file updates: ",
        "update: the resources are in place",
        "plain GET " + OperatorHostPath("") + "/login/init_token_v3\r\n",
        "pay link: ",
        "client started (open): ",
        "update step client start: ",
        "update step whole update: ",
    };
    for (const std::string& line : expected) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Parameter names from the login and pay URLs must not appear either, so no URL with its query
    // reaches the log.
    for (const char* secret : {"kf_acct_7", "kf_pw_9", "f_ip", "token=", "forward", "loginType"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
}

TEST_F(Road, TheMainRoadRunsFromTheLoginPagesNavigationToTheStartedGameAndEndsTheLoop) {
    Publish(kGame, PublishVersions());
    // Shows the real background and login windows instead of the hidden login window alone.
    RestartWithWindows();
    CFormLogin& login = app_->formLogin;
    // Without an HTML engine the login page cannot show: the launcher waits in its error state.
    ASSERT_TRUE(Pump([&] { return login.statusLabel.GetText().find(L"异常") != std::wstring::npos; }));
    // What the page does when the player signs in: it navigates to the game-login URL.
    const std::wstring url = OperatorUrl(L"/zu2/gamelogin?loginType=100&f_ip=") + Wide(OperatorHostPath("/" + Marker())) +
                             L"&miniver=pack00000001&server_id=" + Wide(Marker());
    // Measured before navigating, so ClientLog waits for the line written by this start.
    const size_t logged = ReadFileBytes(ClientLogPath()).size();
    ASSERT_TRUE(login.view.Navigate(url));
    EXPECT_EQ(RunLoop(), 0) << "the login window closed and the loop ended with 0";
    EXPECT_FALSE(IsWindow(login.GetHwnd()));
    EXPECT_TRUE(boxes_.Shown().empty());
    ExpectInstalled();
    const std::string log = ClientLog(false, logged);
    EXPECT_NE(log.find(" -loadInfo" + std::string(url.begin(), url.end()) + " -payUrl"), std::string::npos) << log;
    EXPECT_FALSE(ServerRequests("/zu2/launcher/?do=server_list&cid=102&scid=zu2_wdzc").empty())
        << "the login window moved on to the server list";
    EXPECT_NE(login.progressLabel.GetText().find(L"100.00%"), std::wstring::npos);
    EXPECT_FLOAT_EQ(login.progressBar.progress, 1.0f);
    // The stub client may still be running; it is ended so the next test does not take it for a
    // running game.
    WaitForNoClient();
}

TEST_P(RoadFrom, CurrentManifestsStartTheClientAtOnce) {
    Publish(kGame, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    Restart();
    // Counting the requests before the second run separates its requests from those of the first.
    const size_t before = RequestedPaths().size();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    const auto paths = RequestedPaths();
    std::vector<std::string> later(paths.begin() + before, paths.end());
    EXPECT_FALSE(Requested(later, "manifest"));
    EXPECT_FALSE(Requested(later, "zu.zip"));
    EXPECT_FALSE(Requested(later, "data/"));
    // Only the miniver ini is fetched again: with the manifests and files current, nothing else is
    // downloaded.
    EXPECT_TRUE(Requested(later, "miniver_vpack00000001.ini"));
}

TEST_P(RoadFrom, AnIncrementalUpdateFetchesExactlyTheChangedFiles) {
    Publish(kGame, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    // No manifest lists this file, and the update must leave it in place.
    WriteFileBytes(GameFolder() + L"data\\only-local.txt", "mine");

    std::map<std::wstring, std::string> next = kGame;
    next[L"data\\a.txt"] = "hello again";   // changed
    next[L"data\\added.txt"] = "new file";  // added
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    v2.manifest2 = "plus00000004";
    Publish(next, v2);
    Restart();
    const size_t before = RequestedPaths().size();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000002")));
    EXPECT_TRUE(boxes_.Shown().empty());
    ExpectInstalled();
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"data\\only-local.txt"), "mine");

    const auto paths = RequestedPaths();
    std::vector<std::string> files;
    for (size_t i = before; i < paths.size(); ++i)
        if (paths[i].find("/data/") != std::string::npos || paths[i].find("/res/") != std::string::npos ||
            paths[i].find("%E") != std::string::npos)
            files.push_back(paths[i].substr(paths[i].find("/data/")));
    // Exactly the changed file and the added file; fetched names carry a version tag after the
    // file name, so only the prefix is compared.
    ASSERT_EQ(files.size(), 2u);
    std::sort(files.begin(), files.end());  // the two workers fetch side by side, in either order
    EXPECT_EQ(files[0].rfind("/data/a.txt", 0), 0u) << files[0];
    EXPECT_EQ(files[1].rfind("/data/added.txt", 0), 0u) << files[1];
    EXPECT_FALSE(Requested(std::vector<std::string>(paths.begin() + before, paths.end()), "zu.zip"));
    // The stored main manifest now carries the new tag, main0003.
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), app_->update->clientDir + L"zu.manifestmain0003");
}

// The package's requests in the server's log, oldest first: each one's Range header ("" for none).
std::vector<std::string> PackageRanges(const std::string& marker) {
    std::vector<std::string> ranges;
    for (const auto& request : ServerRequests("/" + marker + "/zuReleasePack/zu.zippack0001"))
        ranges.push_back(request["headers"].get("Range", "").asString());
    return ranges;
}

TEST_F(Road, APackageCutShortGoesOnFromWhereItStopped) {
    Publish(kGame, PublishVersions());
    const std::wstring package = L"zuReleasePack\\zu.zippack0001";
    // A .fault file beside a served file sets the fault the server applies to it; going by the
    // expectation below, the first response stops after 90 percent of the package.
    Serve(package + L".fault", "fault=cutwhole-90");
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    EXPECT_TRUE(boxes_.Shown().empty());
    ExpectInstalled();
    // Integer arithmetic: a 200001-byte package would give 180000 kept bytes, and the second
    // request must ask from exactly that offset.
    const size_t kept = ReadFileBytes(serverFolder_ + package).size() * 90 / 100;
    EXPECT_EQ(PackageRanges(Marker()), (std::vector<std::string>{"", "bytes=" + std::to_string(kept) + "-"}));
    // The resume record beside the package is gone once the package is installed.
    EXPECT_FALSE(FileExists(GameFolder() + package + L".kfresume"));
}

TEST_F(Road, ACutPackageGoesOnAfterARestartOfTheLauncher) {
    Publish(kGame, PublishVersions());
    const std::wstring package = L"zuReleasePack\\zu.zippack0001";
    // The first start's request for the rest waits at the gate until that start has ended.
    const std::string gate = "resume-" + Marker();
    Serve(package + L".fault", "fault=cutwhole-90&gate=" + gate);
    StartResourceUpdate(false, LoginUrl("&miniver=pack00000001"));
    // Two logged requests mean the first start has asked for the rest and is being held at the
    // gate.
    ASSERT_TRUE(Pump([&] { return PackageRanges(Marker()).size() == 2; }));
    // Replaces the application object while that request waits, as a restart of the launcher
    // would.
    Restart();
    ASSERT_EQ(FetchText(OperatorUrl(L"/__gate?open=") + Wide(gate)), "open");
    StartResourceUpdate(false, LoginUrl("&miniver=pack00000001"));
    CFormLogin& login = app_->formLogin;
    ASSERT_TRUE(Pump([&] { return login.progress > 0.0f; }));
    // The new start resumes from the kept part, so its first shown progress is already at least
    // 0.9.
    EXPECT_GE(login.progress, 0.9f) << "the bar starts where the kept part ends";
    ASSERT_EQ(RunLoop(), 0);
    ClientLog();
    WaitForNoClient();
    EXPECT_TRUE(boxes_.Shown().empty());
    ExpectInstalled();
    const std::string rest = "bytes=" + std::to_string(ReadFileBytes(serverFolder_ + package).size() * 90 / 100) + "-";
    // Three requests: the whole package, the gated rest from the first start, and the same rest
    // again from the second start, which resumes from the kept part.
    EXPECT_EQ(PackageRanges(Marker()), (std::vector<std::string>{"", rest, rest}));
}

TEST_F(Road, ALargeFileComesThroughAFileOnDiskAndGoesOnWhenCut) {
    std::map<std::wstring, std::string> game = kGame;
    // An entry of kLargeEntryBytes, and in the second version one byte more, so the content and
    // its tag both change.
    game[L"res\\huge.bin"] = std::string(kLargeEntryBytes, 'h');
    Publish(game, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    const std::string changed(kLargeEntryBytes + 1, 'i');
    game[L"res\\huge.bin"] = changed;
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    Publish(game, v2);
    const std::string hash = Sha256Hex(changed);
    // The payload's tag is the first four and last four hex digits of its SHA-256, which the
    // served name res\huge.bin<tag> expects.
    const std::string tag = hash.substr(0, 4) + hash.substr(hash.size() - 4);
    const std::wstring payload = L"res\\huge.bin" + Wide(tag);
    Serve(payload + L".fault", "fault=cutwhole-50");
    Restart();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000002")));
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_TRUE(ReadFileBytes(GameFolder() + L"res\\huge.bin") == changed);
    std::vector<std::string> ranges;
    for (const auto& request : ServerRequests("/" + Marker() + "/res/huge.bin" + tag))
        ranges.push_back(request["headers"].get("Range", "").asString());
    // cutwhole-50 keeps half: a payload of 1000001 bytes would keep 500000, and the resumed
    // request starts there.
    const size_t kept = ReadFileBytes(serverFolder_ + payload).size() / 2;
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=" + std::to_string(kept) + "-"}));
    int leftovers = 0;
    ForEachEntry(GameFolder() + L"res", [&](const std::wstring& name, unsigned long) {
        // Any name containing ".kf", such as a resume record, counts as a leftover.
        leftovers += name.find(L".kf") != std::wstring::npos;
        return true;
    });
    EXPECT_EQ(leftovers, 0) << "the fetched payload and its record go once it is in place";
}

// Stands in a volume with `free` bytes for as long as it lives.
class SmallVolume {
public:
    // The override lasts for the object's lifetime; the destructor clears it with nullopt, so a
    // SmallVolume inside a block limits only that block.
    explicit SmallVolume(uint64_t free) { OverrideFreeSpaceForTesting(free); }
    ~SmallVolume() { OverrideFreeSpaceForTesting(std::nullopt); }
};

TEST_F(Road, TooLittleFreeSpaceStopsTheUpdateBeforeAnyFileIsWritten) {
    Publish(kGame, PublishVersions());
    {
        // Far less free space than the package needs, so its download is refused.
        SmallVolume volume(1000);
        ASSERT_TRUE(RunUntilMessage(LoginUrl("&miniver=pack00000001")));
        const std::wstring text = boxes_.Shown().back().text;
        EXPECT_EQ(text.rfind(L"磁盘空间不足：本次更新需要 ", 0), 0u);
        EXPECT_NE(text.find(L" MB，游戏所在磁盘只剩 0.0 MB。请清理磁盘后重试。"), std::wstring::npos);
        EXPECT_EQ(boxes_.Shown().back().caption, L"提示");
        EXPECT_FALSE(FileExists(GameFolder() + L"data\\a.txt"));
        EXPECT_EQ(FindLocalManifest(L"zu.manifest"), L"");
        // The package's own length is what the volume is asked for, before its body is written.
        const uint64_t package = ReadFileBytes(serverFolder_ + L"zuReleasePack\\zu.zippack0001").size();
        // NotEnoughSpaceText builds the expected message from the bytes needed and the bytes free;
        // here the bytes needed are the package's served length.
        EXPECT_EQ(text, NotEnoughSpaceText(package, 1000));
        EXPECT_FALSE(FileExists(GameFolder() + L"zuReleasePack\\zu.zippack0001"));
        EXPECT_EQ(ServerRequests("/" + Marker() + "/zuReleasePack/").size(), 1u) << "a refused body is not asked again";
        EXPECT_FALSE(app_->update->updating) << "the player may try again";
    }
    Restart();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    std::map<std::wstring, std::string> next = kGame;
    // 3u << 20 is 3 MiB, shown as 3.0 MB, while the volume below has 2u << 20 plus 512 KiB, shown
    // as 2.5 MB, so the one changed file does not fit.
    next[L"data\\a.txt"] = std::string(3u << 20, 'n');
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    Publish(next, v2);
    Restart();
    SmallVolume volume((2u << 20) + 512 * 1024);
    const size_t before = ServerRequests("/" + Marker() + "/data/").size();
    ASSERT_TRUE(RunUntilMessage(LoginUrl("&miniver=pack00000002")));
    EXPECT_EQ(boxes_.Shown().back().text, L"磁盘空间不足：本次更新需要 3.0 MB，游戏所在磁盘只剩 2.5 MB。请清理磁盘后重试。");
    // The old file and the old manifest stay, so a refused incremental update leaves the first
    // version intact.
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"data\\a.txt"), "hello");
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), app_->update->clientDir + L"zu.manifestmain0001");
    EXPECT_EQ(ServerRequests("/" + Marker() + "/data/").size(), before) << "no file was fetched";
    EXPECT_FALSE(app_->update->updating) << "the player may try again";
}

TEST_F(Road, ADebugUpdateUsesTheDebugFolders) {
    // true publishes the debug build, whose package and client live in zuDebugPack and zuDebug.
    Publish(kGame, PublishVersions(), true);
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001"), true));
    ExpectInstalled(true);
    EXPECT_TRUE(Requested(RequestedPaths(), "zuDebugPack/zu.zippack0001"));
    EXPECT_NE(ClientLog(true).find(" -ferry -resinfover"), std::string::npos);
    EXPECT_TRUE(FileExists(GameFolder() + L"zuDebug\\zus.manifestplus0002"));
}

TEST_F(Road, AVerJsNamesTheMiniverIni) {
    Publish(kGame, PublishVersions());
    Serve(L"js\\20261212", "var other = 1;\r\nvar miniver = \"pack00000001\";\r\n");
    // Replaces the betaVer.txt that Publish served; the leading blank line must be skipped, and
    // the version text checked at the end depends on this content.
    Serve(L"swf\\config_as\\betaVer.txt", "\r\nbeta-3:7\r\n");
    ASSERT_TRUE(RunUpdate(LoginUrl("&ver=20261212")));
    ExpectInstalled();
    const auto paths = RequestedPaths();
    EXPECT_TRUE(Requested(paths, "//js/20261212"));
    EXPECT_TRUE(Requested(paths, "/miniver_vpack00000001.ini"));
    // betaVer.txt is requested with a query string after it.
    EXPECT_TRUE(Requested(paths, "/swf/config_as/betaVer.txt?"));
    EXPECT_EQ(app_->formLogin.VersionText(), L"[版本]v1.013.7");
}

TEST_F(Road, ARunningClientStopsTheManifestStep) {
    Publish(kGame, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000009";
    Publish(kGame, v2);
    const std::wstring client = GameFolder() + L"zuRelease\\zu.exe";
    // The stub keeps running while zu.exe.stay exists; deleting that file below lets it end.
    WriteFileBytes(client + L".stay", "");
    const size_t logged = ReadFileBytes(client + L".log").size();
    // Started from the installed client folder under the name zu.exe, so IsGameRunning finds it.
    ShellExecuteW(nullptr, L"open", client.c_str(), L"running", nullptr, SW_SHOW);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(client + L".log").size() > logged; })) << "the client runs";
    Restart();
    EXPECT_TRUE(RunUntilMessage(LoginUrl("&miniver=pack00000002")));
    DeleteFileW((client + L".stay").c_str());
    ASSERT_FALSE(boxes_.Shown().empty());
    EXPECT_EQ(boxes_.Shown().back().text, L"游戏正在运行不能进行更新操作！");
    EXPECT_EQ(boxes_.Shown().back().caption, L"Warning");
    EXPECT_FALSE(app_->update->updating) << "the player may try again";
}

TEST_F(Road, RepairDeletesTheGameFolderOnce) {
    Publish(kGame, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    WriteIniString(L"Update", L"Hosts", L"");  // no download host known: the old repair
    Restart();
    RepairGame();
    // The first RepairGame deletes the whole game folder and has cleared repairing by the time it
    // returns.
    EXPECT_FALSE(FileExists(GameFolder()));
    EXPECT_FALSE(app_->update->repairing);
    CreateDirectories(GameFolder());
    StartResourceUpdate(false, LoginUrl("&miniver=pack00000001"));
    RepairGame();  // ignored while an update runs
    EXPECT_TRUE(FileExists(GameFolder()));
    EXPECT_TRUE(app_->update->updating) << "and the update is still the one running";
    // Let that update end here rather than under the next test's feet.
    EXPECT_TRUE(Pump([&] { return !IsWindow(app_->formLogin.GetHwnd()); }));
}

// One failing download: the published file to move away, the login URL's extra query, and the
// message box text and caption that are expected.
struct FailureCase {
    const char* what;
    std::wstring remove;  // the published file to take away
    std::string extra;
    std::wstring text;  // empty: the "%d , %s" form
    std::wstring caption;
    bool stops = true;  // a failed betaVer.txt only shows its message
};

class FailedDownloads : public Road {
protected:
    // Runs the update with one published file taken away until its message shows.
    void Expect(const FailureCase& c) {
        // The file is moved aside rather than deleted, so it can be put back before the next case.
        if (!c.remove.empty()) {
            ASSERT_TRUE(MoveFileW((serverFolder_ + c.remove).c_str(), (serverFolder_ + c.remove + L".away").c_str()))
                << c.what;
        }
        Restart();
        auto shown = [&] {
            for (const auto& box : boxes_.Shown()) {
                // An empty expected text matches any box whose text contains " , ", the separator
                // of the "%d , %s" form.
                const bool textMatches = c.text.empty() ? box.text.find(L" , ") != std::wstring::npos : box.text == c.text;
                if (textMatches && box.caption == c.caption) return true;
            }
            return false;
        };
        StartResourceUpdate(false, LoginUrl(c.extra));
        // On failure, the message lists the text of every recorded box, joined by "|".
        EXPECT_TRUE(Pump(shown)) << c.what << ", shown: " << [&] {
            std::string all;
            for (const auto& box : boxes_.Shown()) all += std::string(box.text.begin(), box.text.end()) + "|";
            return all;
        }();
        if (!c.remove.empty()) MoveFileW((serverFolder_ + c.remove + L".away").c_str(), (serverFolder_ + c.remove).c_str());
        // Unlike the free-space and running-client stops, updating stays true after a failed
        // download.
        EXPECT_TRUE(app_->update->updating) << c.what << ": the update is not taken up again";
        if (c.stops) {
            // A stopped update never starts the client, so the stub's log file must not exist.
            EXPECT_FALSE(FileExists(GameFolder() + L"zuRelease\\zu.exe.log")) << c.what;
        } else {  // the update goes on to the game; let it end before the next case
            EXPECT_TRUE(Pump([&] { return !IsWindow(app_->formLogin.GetHwnd()); })) << c.what;
        }
    }
};

TEST_F(FailedDownloads, BeforeThePackage) {
    Publish(kGame, PublishVersions());
    const FailureCase cases[] = {
        {"miniver ini", L"miniver_vpack00000001.ini", "&miniver=pack00000001", L"获取版本信息失败", L"Error"},
        {"ver.js", L"", "&ver=missing", L"获取JS版本信息失败", L"Error"},
        {"betaVer.txt", L"swf\\config_as\\betaVer.txt", "&miniver=pack00000001", L"获取版本文本信息失败", L"Error", false},
        {"package", L"zuReleasePack\\zu.zippack0001", "&miniver=pack00000001", L"", L"下载Package文件失败"},
    };
    for (const auto& c : cases) {
        Expect(c);
        // Deleting the game folder makes the next case's update a first install again.
        DeleteDirectoryTree(ForwardSlashes(GameFolder().substr(0, GameFolder().size() - 1)));
    }
}

TEST_F(FailedDownloads, InTheManifestStep) {
    Publish(kGame, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    // Removed so that Expect can tell whether a client started in a case.
    DeleteFileW((GameFolder() + L"zuRelease\\zu.exe.log").c_str());
    std::map<std::wstring, std::string> next = kGame;
    next[L"data\\a.txt"] = "changed";
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    v2.manifest2 = "plus00000004";
    Publish(next, v2);
    WIN32_FIND_DATAW found;
    // Looks for the served a.txt payload whose tag differs from the one TagOf builds from the
    // given hash, which leaves the second version's payload.
    HANDLE find = FindFirstFileW((serverFolder_ + L"data\\a.txt*").c_str(), &found);
    std::wstring payload;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"a.txt" + TagOf(L"2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824")) payload = name;
    } while (payload.empty() && FindNextFileW(find, &found));
    FindClose(find);
    const FailureCase cases[] = {
        {"main manifest", L"zuRelease\\zu.manifestmain0003", "&miniver=pack00000002", L"获取Manifest文件失败", L"Error"},
        {"special manifest", L"zuRelease\\zus.manifestplus0004", "&miniver=pack00000002", L"获取ManifestSpecial文件失败",
         L"Error"},
        {"a file", L"data\\" + payload, "&miniver=pack00000002", L"", L"下载文件失败"},
    };
    // Every case starts from the first version's manifests, whatever the case before it stored.
    const std::wstring client = GameFolder() + L"zuRelease\\";
    const std::string main1 = ReadFileBytes(client + L"zu.manifestmain0001");
    const std::string special1 = ReadFileBytes(client + L"zus.manifestplus0002");
    for (const auto& c : cases) {
        for (const wchar_t* name : {L"zu.manifestmain0003", L"zus.manifestplus0004"}) DeleteFileW((client + name).c_str());
        WriteFileBytes(client + L"zu.manifestmain0001", main1);
        WriteFileBytes(client + L"zus.manifestplus0002", special1);
        Expect(c);
    }
}

TEST_F(Road, VersionTextsThatWouldNameAPathOutsideTheClientFolderStopTheUpdate) {
    Publish(kGame, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    // Each case serves a miniver ini whose names reach outside the client folder or name a device.
    // Installed cases keep the game so the manifest step is reached; the others delete it so the
    // package step is reached.
    const struct {
        const char* what;
        const char* exe;
        bool installed;  // the manifest step; else the package
    } cases[] = {
        {"manifest1", "pack=pack00000001\r\nmanifest1=/../../x\r\nmanifest2=plus00000002\r\n", true},
        {"manifest2", "pack=pack00000001\r\nmanifest1=main00000001\r\nmanifest2=..\\..\\..\\x\r\n", true},
        {"pack", "pack=/../../../x\r\nmanifest1=main00000001\r\nmanifest2=plus00000002\r\n", false},
        {"a device", "pack=pack:CON\r\nmanifest1=main00000001\r\nmanifest2=plus00000002\r\n", false},
    };
    for (const auto& c : cases) {
        if (!c.installed) DeleteDirectoryTree(ForwardSlashes(GameFolder().substr(0, GameFolder().size() - 1)));
        // Written as miniver_vbad.ini, which &miniver=bad names, with [res] and [exe] sections.
        Serve(L"miniver_vbad.ini", std::string("[res]\r\nresinfover=1.0.0.7\r\n[exe]\r\n") + c.exe);
        Restart();
        const size_t before = RequestedPaths().size();
        ASSERT_TRUE(RunUntilMessage(LoginUrl("&miniver=bad"))) << c.what;
        EXPECT_EQ(boxes_.Shown().back().text, L"获取版本信息失败") << c.what;
        EXPECT_FALSE(app_->update->updating) << c.what;
        // Waits for any download still running, so the requests checked below are complete.
        ASSERT_TRUE(PumpUntilDownloadsEnd());
        const auto paths = RequestedPaths();
        const std::vector<std::string> later(paths.begin() + before, paths.end());
        EXPECT_FALSE(Requested(later, "manifest")) << c.what;
        EXPECT_FALSE(Requested(later, "zu.zip")) << c.what;
    }
}

TEST_F(Road, OnlyAClientNamedExactlyZuExeCountsAsRunning) {
    for (const wchar_t* name : {L"ZU.EXE", L"zu.exe"}) {
        // Folders of their own: the file system may not tell the two names apart.
        const std::wstring folder = work_.Path() + (name[0] == L'Z' ? L"upper\\" : L"lower\\");
        CreateDirectories(folder);
        const std::wstring program = folder + name;
        ASSERT_TRUE(CopyFileW((BinFolder() + L"kf_stub.exe").c_str(), program.c_str(), FALSE));
        WriteFileBytes(program + L".stay", "");
        ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, nullptr, SW_SHOW);
        ASSERT_TRUE(WaitUntil([&] { return FileExists(program + L".log"); }));
        // Only the lowercase name counts; the first six characters of the name are printed on
        // failure.
        EXPECT_EQ(IsGameRunning(), std::wstring(name) == L"zu.exe") << std::string(name, name + 6);
        DeleteFileW((program + L".stay").c_str());
        // Waits until that name no longer runs, so the next copy is tested on its own.
        EXPECT_TRUE(WaitUntil([&] { return !ProcessRunning(name); })) << "it ends before the next one starts";
    }
}

TEST_F(Road, TheUpgradeIsOfferedOnlyForANewerVersionInRange) {
    // The served Kivodusk.exe is the stub, so an offered upgrade runs a program that records its
    // command line in its log.
    Serve(L"Kivodusk.exe", ReadFileBytes(BinFolder() + L"kf_stub.exe"));
    struct Case {
        std::string current, range, last;
        bool offered;
    } cases[] = {
        {"3.0.0.0", "", "", false},        {"3.0.0.1", "", "", true},
        {"3.0.0.1", "", "3.0.0.1", false}, {"3.0.0.2", "", "3.0.0.1", true},
        {"3.0.0.1", "2000-2999,3001", "", false}, {"3.0.0.1", "2000-3000", "", true},
        {"3.1", "", "", false},
    };
    for (auto& c : cases) {
        const std::string what = c.current + " [" + c.range + "] after " + c.last;
        Serve(L"app.ini", "[version]\r\ncurrentversion=" + c.current + "\r\nupgraderange=" + c.range + "\r\n");
        // Clears the last-upgrade record and the upgrader's log, so no case sees anything left
        // from the case before.
        DeleteFileW(GetLastUpgradeIniPath().c_str());
        DeleteFileW((GetUpgraderPath() + L".log").c_str());
        if (!c.last.empty()) WriteIniString(L"version", L"lastUpgradeVer", Wide(c.last), GetLastUpgradeIniPath());
        // The operator's configuration file names the server; it is read at start.
        WriteIniString(L"Common", L"VersionCheck", OperatorUrl(L"/" + Wide(Marker()) + L"/app.ini"));
        WriteIniString(L"Common", L"VersionDownLoad", OperatorUrl(L"/" + Wide(Marker()) + L"/Kivodusk.exe"));
        Restart();
        const size_t boxes = boxes_.Shown().size();
        StartVersionCheck();
        StartVersionCheck();  // once per start
        if (!c.offered) {
            // A refused case is recognised once newestVersion is filled and every download has
            // ended, with no new box shown and no upgrader run.
            EXPECT_TRUE(Pump([&] { return !app_->update->newestVersion.empty(); })) << what;
            EXPECT_TRUE(PumpUntilDownloadsEnd()) << what;
            EXPECT_EQ(boxes_.Shown().size(), boxes) << what;
            EXPECT_FALSE(FileExists(GetUpgraderPath() + L".log")) << what;
            continue;
        }
        EXPECT_TRUE(Pump([&] { return !IsWindow(app_->formLogin.GetHwnd()); })) << what << ": the launcher ends";
        ASSERT_EQ(boxes_.Shown().size(), boxes + 1) << what;
        EXPECT_EQ(boxes_.Shown().back().text, L"检测到最新版本[" + Wide(c.current) + L"]，确认更新！");
        EXPECT_EQ(boxes_.Shown().back().caption, L"升级提醒");
        // The offered version is recorded as lastUpgradeVer, which the cases that set a last
        // version rely on.
        EXPECT_EQ(ReadIniString(L"version", L"lastUpgradeVer", L"", GetLastUpgradeIniPath()), Wide(c.current));
        // The stub creates its log before it writes the line: wait for the line itself.
        EXPECT_TRUE(WaitUntil([&] {
            // The upgrader runs with /S /KVUPGRADE among its arguments.
            return ReadFileBytes(GetUpgraderPath() + L".log").find("/S /KVUPGRADE") != std::string::npos;
        })) << what;
    }
}

}  // namespace
