// The operator's signatures on the update road: a launcher with the operator's key refuses whatever
// the operator did not sign (a tampered upgrader, version file, manifest or package, or a missing
// signature) with its message and runs or writes nothing of it; a launcher without a key goes on as
// before and asks for no signature.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "base/profile.h"
#include "base/strings.h"
#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"
#include "update/core/manifest_format.h"
#include "update/core/sha256.h"
#include "update/update_driver.h"
#include "update/version_check.h"

namespace {

// Both published versions use this tree; the second changes only data\a.txt.
const std::map<std::wstring, std::string> kGame = {
    {L"data\\a.txt", "hello"},
    {L"data\\b.dat", std::string(5000, 'b')},
};

// Files are read from the source folder through drive Z:. Trailing CR and LF are stripped so a key
// file's line ending does not change its length.
std::string SourceFile(const std::string& relative) {
    std::ifstream file(std::string("Z:") + KF_SOURCE_DIR + "/" + relative, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class SignedRoad : public RoadTest {
protected:
    // Every Publish in this fixture signs with the fixture's private key.
    SignedRoad() {
        publishOptions_ = L" --sign-key \"Z:" + Wide(KF_SOURCE_DIR) + L"/tests/fixtures/signing/operator.key\"";
    }
    // Clearing the override keeps later tests from starting with the fixture's key.
    ~SignedRoad() override { OverrideOperatorKeyForTesting(""); }

    // A new start of a launcher built with the fixture's key, or with none.
    void StartLauncher(bool keyed) {
        // An empty read would look exactly like the keyless case, so the key must be exactly 130
        // characters once line endings are stripped.
        const std::string key = SourceFile("tests/fixtures/signing/operator.pub");
        ASSERT_EQ(key.size(), 130u);
        OverrideOperatorKeyForTesting(keyed ? key : "");
        // The restart comes after the override so the new launcher picks the key up.
        // config.operatorKey then confirms which key it holds.
        Restart();
        ASSERT_EQ(app_->update->config.operatorKey, keyed ? key : "");
    }

    std::vector<std::string> RequestedPaths() {
        std::vector<std::string> paths;
        for (const auto& request : DownloadRequests("/" + Marker() + "/")) paths.push_back(request["path"].asString());
        return paths;
    }

    // Only paths from index after onward are counted, so a size taken from RequestedPaths()
    // beforehand limits the count to signature requests made since.
    size_t SignaturesRequested(size_t after) {
        const auto paths = RequestedPaths();
        size_t count = 0;
        for (size_t i = after; i < paths.size(); ++i) count += paths[i].find(".sig") != std::string::npos;
        return count;
    }

    std::wstring LastBox() const {
        const auto shown = boxes_.Shown();
        // The result is empty when no box was shown; otherwise it is the latest box as "caption:
        // text", the form the expected strings use.
        return shown.empty() ? L"" : shown.back().caption + L": " + shown.back().text;
    }

    // The trailing separator is dropped before deleting, so each case starts from an empty game
    // folder.
    void EmptyGameFolder() { DeleteDirectoryTree(ForwardSlashes(GameFolder().substr(0, GameFolder().size() - 1))); }
};

// A change to one object of the served tree, undone when the case ends.
struct Tampering {
    std::wstring relative;                                   // below the server folder
    std::function<std::string(const std::string&)> change;  // the served bytes from the published ones
};

struct TamperCase {
    const char* what;
    bool updating;        // the first version is installed first, and the second one's object is changed
    Tampering tampering;
    std::wstring keyed;   // with the key: the box's "caption: text" begins so
    std::wstring keyless; // without: the same, or empty when the game starts as it always did
    bool stops = true;    // the refusal ends the update (a version label's does not)
};

// The start stays intact but the length and digest change.
std::string Appended(const std::string& bytes) { return bytes + "junk"; }

// Only the first occurrence is replaced; when from is absent the text comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Tampered objects come from the download host, whichever kind it is.
using SignedRoadFrom = FromEachHost<SignedRoad>;

// Each case runs once per host kind, named by HostName.
INSTANTIATE_TEST_SUITE_P(Hosts, SignedRoadFrom, ::testing::Values(Host::kOperator, Host::kNginx), HostName);

TEST_P(SignedRoadFrom, WhatTheOperatorDidNotSignIsRefusedOnlyByALauncherWithItsKey) {
    Publish(kGame, PublishVersions());
    std::map<std::wstring, std::string> next = kGame;
    next[L"data\\a.txt"] = "hello again";
    Publish(next, SecondVersions());
    // The second version's payload for a.txt is served under the file name plus the tag of the
    // SHA-256 hex of its new content.
    const std::string digest = Sha256Hex("hello again");
    const std::wstring changedPayload = L"data\\a.txt" + TagOf(std::wstring(digest.begin(), digest.end()));
    const std::wstring miniver = L"miniver_vpack00000002.ini";
    // An empty result deletes the object, as in the missing-signature case. The manifest case
    // serves the first manifest's validly signed bytes under the third one's name. The game-file
    // case expects the same download failure with or without the key.
    const TamperCase cases[] = {
        {"the miniver ini", false, {miniver, [](const std::string& ini) { return Replaced(ini, "resinfover=1.0.0.7", "resinfover=9.9.9.9"); }},
         L"Error: 版本信息签名校验失败", L""},
        {"a missing signature", false, {miniver + L".sig", [](const std::string&) { return std::string(); }},
         L"Error: 版本信息签名校验失败", L""},
        {"betaVer.txt", false, {L"swf\\config_as\\betaVer.txt", [](const std::string&) { return std::string("beta-:6666"); }},
         L"Error: 版本文本信息签名校验失败", L"", false},
        {"the package", false, {L"zuReleasePack\\zu.zippack0002", Appended},
         L"下载Package文件失败: " , L""},
        {"a manifest", true, {L"zuRelease\\zu.manifestmain0003", [this](const std::string&) {
             return ReadFileBytes(serverFolder_ + L"zuRelease\\zu.manifestmain0001"); }},
         L"Error: Manifest文件签名校验失败", L""},
        {"a game file", true, {changedPayload, [](const std::string& payload) { return Appended(payload); }},
         L"下载文件失败: -8 , ", L"下载文件失败: -8 , "},
    };
    // Every case runs first with the key, then without it.
    for (const bool keyed : {true, false}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (keyed ? ", with the key" : ", without a key");
            StartLauncher(keyed);
            EmptyGameFolder();
            // An updating case first installs version 1 completely; a .sig must be requested
            // exactly when keyed. The client log is then deleted and the launcher restarted, so
            // the tampered update begins fresh.
            if (c.updating) {
                const size_t before = RequestedPaths().size();
                ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001"))) << what << ": a signed tree installs";
                EXPECT_EQ(SignaturesRequested(before) > 0, keyed) << what;
                DeleteFileW(ClientLogPath().c_str());
                StartLauncher(keyed);
            }
            const std::wstring served = serverFolder_ + c.tampering.relative;
            const std::string published = ReadFileBytes(served);
            const std::string changed = c.tampering.change(published);
            if (changed.empty()) DeleteFileW(served.c_str());
            else WriteFileBytes(served, changed);
            // Signature requests are counted only from this snapshot, covering the tampered run
            // alone.
            const size_t before = RequestedPaths().size();
            const std::wstring expected = keyed ? c.keyed : c.keyless;
            // An empty expectation means the update must succeed and fetch no signature at all.
            if (expected.empty()) {
                EXPECT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000002"))) << what << ": the game starts as before";
                EXPECT_EQ(SignaturesRequested(before), 0u) << what;
            } else {
                ASSERT_TRUE(RunUntilMessage(LoginUrl("&miniver=pack00000002"))) << what;
                EXPECT_EQ(LastBox().rfind(expected, 0), 0u) << what << ": " << Utf8Of(LastBox());
                // A signature failure text is expected only when keyed and the keyed message
                // differs from the keyless one. The game-file case has equal messages, so even
                // with the key its box must not mention a signature.
                const bool bySignature = keyed && c.keyed != c.keyless;
                EXPECT_EQ(LastBox().find(L"签名校验失败") != std::wstring::npos, bySignature) << what;
                if (c.stops) {
                    // Downloads must end before the checks. No client log, third manifest or
                    // package may appear, and a.txt must lack the new content, or be absent if
                    // never installed.
                    ASSERT_TRUE(PumpUntilDownloadsEnd()) << what;
                    EXPECT_FALSE(FileExists(ClientLogPath())) << what << ": no game starts";
                    EXPECT_FALSE(FileExists(GameFolder() + L"zuRelease\\zu.manifestmain0003")) << what;
                    const std::wstring changedFile = GameFolder() + L"data\\a.txt";
                    if (c.updating) EXPECT_NE(ReadFileBytes(changedFile), "hello again") << what;
                    else EXPECT_FALSE(FileExists(changedFile)) << what;
                    EXPECT_FALSE(FileExists(GameFolder() + L"zuReleasePack\\zu.zippack0002")) << what;
                } else {
                    // Closing the login window marks the game start; WaitForNoClient then waits
                    // until no client remains.
                    EXPECT_TRUE(Pump([&] { return !IsWindow(app_->formLogin.GetHwnd()); })) << what << ": the game starts";
                    WaitForNoClient();
                }
            }
            // Writing the published bytes back also recreates a deleted .sig, so the next case
            // sees the untampered tree.
            WriteFileBytes(served, published);
            DeleteFileW(ClientLogPath().c_str());
        }
    }
}

// Untampered with the key, the upgrader starts; tampered with the key, it is refused; tampered
// without a key, it still starts.
TEST_F(SignedRoad, OnlyAnUpgraderTheOperatorSignedIsStarted) {
    Serve(L"Kivo\\dusk\\official\\app.ini", "[version]\r\ncurrentversion=3.0.0.9\r\n");
    publishOptions_ += L" --upgrader \"" + BinFolder() + L"kf_stub.exe\"";
    Publish(kGame, PublishVersions());
    const std::wstring upgrader = serverFolder_ + L"Kivo\\dusk\\official\\Kivodusk.exe";
    const std::string published = ReadFileBytes(upgrader);
    // The publisher must copy the stub byte for byte.
    ASSERT_EQ(published, ReadFileBytes(BinFolder() + L"kf_stub.exe")) << "the publisher put the upgrader in place";
    // The launcher's version check and upgrader download are pointed at the served copies below
    // the marker folder.
    WriteIniString(L"Common", L"VersionCheck", OperatorUrl(L"/" + Wide(Marker()) + L"/Kivo/dusk/official/app.ini"));
    WriteIniString(L"Common", L"VersionDownLoad", OperatorUrl(L"/" + Wide(Marker()) + L"/Kivo/dusk/official/Kivodusk.exe"));
    const struct {
        bool keyed, tampered, started;
    } cases[] = {{true, false, true}, {true, true, false}, {false, true, true}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.tampered ? "a tampered upgrader" : "the upgrader") +
                                 (c.keyed ? ", with the key" : ", without a key");
        // Each case rewrites the upgrader from the published bytes, so earlier tampering does not
        // carry over. The last-upgrade ini and upgrader log are removed so the checks see only
        // this case.
        WriteFileBytes(upgrader, c.tampered ? Appended(published) : published);
        DeleteFileW(GetLastUpgradeIniPath().c_str());
        DeleteFileW((GetUpgraderPath() + L".log").c_str());
        StartLauncher(c.keyed);
        const size_t boxes = boxes_.Shown().size();
        StartVersionCheck();
        // A start shows as the login window closing and the upgrader log gaining "/S /KVUPGRADE".
        if (c.started) {
            EXPECT_TRUE(Pump([&] { return !IsWindow(app_->formLogin.GetHwnd()); })) << what << ": the launcher ends";
            EXPECT_TRUE(WaitUntil([&] {
                return ReadFileBytes(GetUpgraderPath() + L".log").find("/S /KVUPGRADE") != std::string::npos;
            })) << what;
            continue;
        }
        // Two new boxes are awaited, and the last must be the upgrader signature failure.
        ASSERT_TRUE(Pump([&] { return boxes_.Shown().size() >= boxes + 2; })) << what;
        EXPECT_EQ(LastBox(), L"升级提醒: 升级程序签名校验失败，请稍后重试！") << what;
        EXPECT_TRUE(IsWindowVisible(app_->formLogin.GetHwnd())) << what << ": the launcher stays";
        ASSERT_TRUE(PumpUntilDownloadsEnd());
        // A refused upgrader is neither kept nor run, and lastUpgradeVer stays unrecorded.
        EXPECT_FALSE(FileExists(GetUpgraderPath())) << what << ": the refused upgrader is not kept";
        EXPECT_FALSE(FileExists(GetUpgraderPath() + L".log")) << what << ": nor started";
        EXPECT_EQ(ReadIniString(L"version", L"lastUpgradeVer", L"", GetLastUpgradeIniPath()), L"") << what;
    }
}

}  // namespace
