// Publish a game folder with the operator's publisher, install it from the package and from the
// manifests, and find every file as it was published.
#include <gtest/gtest.h>

#include <random>

#include "base/core/text.h"
#include "base/folders.h"
#include "tests/win/update_fixture.h"
#include "update/update_session.h"
#include "update/core/manifest_format.h"
#include "update/manifest_file.h"
#include "update/package_file.h"
#include "update/update_state.h"

namespace {

// Builds a source game tree under a temporary work folder and publishes it into out_. files_ keeps
// each relative path so both install routes can be compared byte for byte against the source.
class RoundTrip : public UpdateTest {
protected:
    // The files cover an empty file, non-ASCII folder and file names, CRLF text, a 200000-byte
    // file and nested folders. The fixed seed 7 makes the 10240 bytes of noise identical on every
    // run.
    void SetUp() override {
        game_ = work_.Path() + L"game\\";
        out_ = work_.Path() + L"out\\";
        std::mt19937 random(7);
        std::string noise(10240, '\0');
        for (auto& c : noise) c = static_cast<char>(random());
        Put(L"data\\a.txt", "hello");
        Put(L"data\\sub\\empty.dat", "");
        Put(L"中文目录\\图片.png", noise);
        Put(L"root.ini", "[top]\r\nkey=1\r\n");
        Put(L"deep\\x\\y\\z.bin", std::string(200000, 'z'));
        Put(L"deep\\x\\special.dat", "special");
    }

    // Everything before the last backslash is the parent folder, which is created before the
    // write; the relative path is then remembered for the later comparisons.
    void Put(const std::wstring& relative, const std::string& content) {
        const std::wstring path = game_ + relative;
        CreateDirectories(path.substr(0, path.rfind(L'\\')));
        WriteFileBytes(path, content);
        files_.push_back(relative);
    }

    DWORD Publish() {
        // game_ and out_ end in a backslash, so the "." is appended to keep that backslash away
        // from the closing quote, where the command-line parser would read it as an escaped quote.
        return RunBuiltProgram(L"kf_publish.exe", L"--game \"" + game_ + L".\" --out \"" + out_ +
                                                      L".\" --resinfover 1.0.0.7 --pack pack20261212 --manifest1 main00000001 "
                                                      L"--manifest2 plus00000002 --special *.dat");
    }

    // Besides every published file matching its source, both local manifests must exist after
    // either install route.
    void ExpectInstalledAsPublished() {
        for (const auto& relative : files_)
            EXPECT_EQ(ReadFileBytes(GameFolder() + relative), ReadFileBytes(game_ + relative))
                << std::string(relative.begin(), relative.end());
        EXPECT_NE(FindLocalManifest(L"zu.manifest"), L"");
        EXPECT_NE(FindLocalManifest(L"zus.manifest"), L"");
    }

    // Serves every queued download from the published tree, as the download callback would.
    void ServeQueued(int index) {
        // Each task's url is resolved below out_. An empty body fails the case, since the
        // published tree should hold every requested object. When StoreEntryPayload reports true,
        // the manifest at index is marked finished.
        for (const DownloadTask& task : TakeQueued()) {
            const std::string body = ReadFileBytes(out_ + task.url);
            ASSERT_FALSE(body.empty()) << std::string(task.url.begin(), task.url.end());
            if (Session().state.current[index]->StoreEntryPayload(body, task.savePath))
                Session().state.FinishManifest(index);
        }
    }

    TempFolder work_;
    std::wstring game_, out_;
    std::vector<std::wstring> files_;
};

TEST_F(RoundTrip, PackageAndManifestsInstallTheSameFiles) {
    ASSERT_EQ(Publish(), 0u);

    const std::wstring pack = GameFolder() + L"zuReleasePack\\" + PackageName(L"pack20261212");
    CreateDirectories(GameFolder() + L"zuReleasePack");
    ASSERT_TRUE(CopyFileW((out_ + L"zuReleasePack\\" + PackageName(L"pack20261212")).c_str(), pack.c_str(), FALSE));
    ASSERT_TRUE(InstallPackage(pack));
    ExpectInstalledAsPublished();
    // A successful install shows no message box.
    EXPECT_TRUE(boxes_.Shown().empty());

    std::wstring game = app_.update->gameDir;
    // gameDir ends in a separator, so its last character is dropped before deleting. This leaves
    // nothing from the package install for the manifest route to reuse.
    DeleteDirectoryTree(game.substr(0, game.size() - 1));
    CreateDirectories(ClientFolder());
    // Both manifests are pending before either loads, and completions_ must end at exactly 1 after
    // the two are served.
    Session().state.pendingManifests = 2;
    for (int index = 0; index < 2; ++index) {
        // Index 0 takes the main tag and index 1 the plus tag, matching --manifest1 and
        // --manifest2 given to the publisher.
        const std::wstring name = ManifestPrefix(index) + TagOf(index == 0 ? L"main00000001" : L"plus00000002");
        LoadFromDownload(ReadFileBytes(out_ + L"zuRelease\\" + name), app_.update->clientDir + name, index);
        ServeQueued(index);
    }
    EXPECT_EQ(completions_, 1);
    ExpectInstalledAsPublished();
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_NE(ReadFileBytes(out_ + L"miniver.ini").find("[exe]\r\npack=pack20261212\r\n"), std::string::npos);
}

}  // namespace
