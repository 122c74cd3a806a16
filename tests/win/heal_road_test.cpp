// A repair that heals: installed files checked against their manifests' digests, and only the damaged or
// missing ones fetched again, against the reference operator serving a published game.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/core/text.h"
#include "base/folders.h"
#include "base/profile.h"
#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/sha256.h"
#include "update/manifest_file.h"
#include "update/update_driver.h"

namespace {

// A folder of its own ("gone"), both manifests (*.dat is special), a name outside ASCII, an empty file
// and one large enough to be fetched through a file on disk.
const std::map<std::wstring, std::string> kHealedGame = {
    {L"data\\a.txt", "hello"},
    {L"data\\sub\\empty.dat", ""},
    {L"data\\c.dat", std::string(7000, 'c')},
    {L"gone\\only.txt", "the folder's one file"},
    {L"中文目录\\图片.png", std::string(10240, '\x5a')},
    {L"res\\big.bin", std::string(17 << 20, 'b') + "end"},
    {L"res\\keep.bin", std::string(300000, 'k')},
};

class HealRepair : public RoadTest {
protected:
    // Installs the game, and the folder as that fresh install left it.
    std::map<std::wstring, std::string> Install() {
        Publish(kHealedGame, PublishVersions());
        EXPECT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
        return FolderContents(GameFolder());
    }

    // Repairs in a new start of the launcher and runs messages until the repair has ended.
    void Repair(const std::wstring& url) {
        Restart();
        requestsBefore_ = ServerRequests("/" + Marker() + "/").size();
        RepairGame(url);
        EXPECT_TRUE(Pump([&] { return !app_->update->repairing; })) << "the repair ends";
    }

    // The paths the server was asked for since the repair began.
    std::vector<std::string> RequestedSinceRepair() {
        std::vector<std::string> paths;
        const auto requests = ServerRequests("/" + Marker() + "/");
        for (size_t i = requestsBefore_; i < requests.size(); ++i) paths.push_back(requests[i]["path"].asString());
        return paths;
    }

    static std::string TagOfContent(const std::string& content) {
        const std::wstring digest = Wide(Sha256Hex(content));
        const std::wstring tag = TagOf(digest);
        return std::string(tag.begin(), tag.end());
    }

    size_t requestsBefore_ = 0;
};

TEST_F(HealRepair, FetchesExactlyTheDamagedAndMissingFilesAndEndsAsAFreshInstall) {
    const auto fresh = Install();
    const std::wstring game = GameFolder();
    WriteFileBytes(game + L"data\\a.txt", "HELLO");                                        // same size
    WriteFileBytes(game + L"res\\big.bin", std::string(17 << 20, 'b') + "end, and more");  // longer
    WriteFileBytes(game + L"中文目录\\图片.png", std::string(10239, '\x5a') + "!");        // last byte
    ASSERT_TRUE(DeleteFileW((game + L"data\\c.dat").c_str()));                             // special manifest
    ASSERT_EQ(DeleteDirectoryTree(ForwardSlashes(game + L"gone")), 0u);                    // with its folder

    Repair(RepairUrl());
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_TRUE(FolderContents(game) == fresh) << "byte-identical to the fresh install, and no game started";

    const auto paths = RequestedSinceRepair();
    std::string all;
    for (const auto& path : paths) all += path + "\n";
    EXPECT_EQ(paths.size(), 5u) << all;
    PumpPending();
    bool namedOnTheLine = false;
    for (const wchar_t* relative :
         {L"data\\a.txt", L"res\\big.bin", L"中文目录\\图片.png", L"data\\c.dat", L"gone\\only.txt"}) {
        const std::string tag = TagOfContent(kHealedGame.at(relative));
        const std::wstring name = std::wstring(relative).substr(std::wstring(relative).rfind(L'\\') + 1);
        namedOnTheLine |= app_->formLogin.statusText == name + Wide(tag);
        EXPECT_EQ(std::count_if(paths.begin(), paths.end(),
                                [&](const std::string& p) { return p.find(tag) != std::string::npos; }),
                  1)
            << std::string(relative, relative + wcslen(relative)) << " fetched once\n"
            << all;
    }
    EXPECT_TRUE(namedOnTheLine) << "the login window's line names a fetched file";

    // The stored manifests are the ones the next start compares with: it finds everything current.
    Restart();
    requestsBefore_ = ServerRequests("/" + Marker() + "/").size();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    for (const auto& path : RequestedSinceRepair())
        EXPECT_TRUE(path.find("miniver") != std::string::npos || path.find("betaVer") != std::string::npos) << path;
}

TEST_F(HealRepair, TheButtonOfALaterStartHealsFromTheHostsTheGameLoginUsed) {
    const auto fresh = Install();
    WriteFileBytes(GameFolder() + L"data\\a.txt", "HELLO");
    const std::string tag = TagOfContent(kHealedGame.at(L"data\\a.txt"));
    const auto expectHealedByOneFetch = [&] {
        EXPECT_TRUE(FolderContents(GameFolder()) == fresh);
        const auto paths = RequestedSinceRepair();
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_NE(paths[0].find(tag), std::string::npos) << paths[0];
    };
    Repair(L"");
    expectHealedByOneFetch();

    // The repair link's hosts come before the stored ones, here a plain address nobody serves.
    WriteIniString(L"Update", L"Hosts", L"127.0.0.1:1");
    WriteFileBytes(GameFolder() + L"data\\a.txt", "HELLO");
    Repair(RepairUrl());
    expectHealedByOneFetch();
}

TEST_F(HealRepair, AWholeFolderFetchesNothingAndKeepsItsManifests) {
    const auto fresh = Install();
    Repair(RepairUrl());
    EXPECT_TRUE(RequestedSinceRepair().empty());
    EXPECT_TRUE(FolderContents(GameFolder()) == fresh);
}

TEST_F(HealRepair, WithoutDigestsOrADownloadHostTheGameFolderIsDeletedAsBefore) {
    // A manifest from a server whose hash texts are version names, not digests.
    const std::string versionNames = MakeContainer(WriteManifestPayload(0, 5, {"data"}, {{"a.txt", "hash0001", 5, 0}}));
    // A stored text the profile read cuts (at 259 characters) could name another address.
    const std::wstring cut = Wide(OperatorHostPath("/" + Marker())) + L"/" + std::wstring(300, L'x');
    const struct {
        const char* what;
        bool namesByVersion;
        bool withHost;
        const wchar_t* storedHosts;  // replaces what the game-login stored, unless null
    } cases[] = {
        {"stored manifest without digests", true, true, nullptr},
        {"no download host known (the button, none stored)", false, false, L""},
        {"stored hosts edited into no plain address (the button)", false, false, L"127.0.0.1:1@evil.example"},
        {"stored hosts too long to read back whole (the button)", false, false, cut.c_str()},
    };
    for (const auto& c : cases) {
        Install();
        if (c.namesByVersion) WriteFileBytes(FindLocalManifest(L"zu.manifest"), versionNames);
        if (c.storedHosts) WriteIniString(L"Update", L"Hosts", c.storedHosts);
        WriteFileBytes(GameFolder() + L"data\\a.txt", "HELLO");
        Repair(c.withHost ? RepairUrl() : L"");
        EXPECT_FALSE(FileExists(GameFolder())) << c.what;
        EXPECT_TRUE(RequestedSinceRepair().empty()) << c.what;
    }
}

}  // namespace
