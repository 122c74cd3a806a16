// Files checked against the digests of their manifests: a tampered file on the server or in the package
// is refused with its message and never installed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/core/text.h"
#include "base/folders.h"
#include "base/strings.h"
#include "tests/win/road_fixture.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/package_format.h"
#include "update/core/sha256.h"
#include "update/update_driver.h"

namespace {

// Two files in one folder: a.txt is small and b.dat is 5000 bytes.
const std::map<std::wstring, std::string> kSmallGame = {
    {L"data\\a.txt", "hello"},
    {L"data\\b.dat", std::string(5000, 'b')},
};

// Adds to RoadTest a way to rewrite the served package with one file changed, and a way to read
// the last message box as "caption: text".
class VerifiedRoad : public RoadTest {
protected:
    // Writes the served first package anew from the published files, `relative` holding `content` instead.
    void TamperPackage(const std::wstring& relative, const std::string& content) {
        std::vector<std::string> folders;
        std::ostringstream out;
        PackageWriter writer(out);
        // Each file goes under the index of its folder, and the list grows in first-seen order;
        // for example, data\a.txt and data\b.dat both land in folder 0, "data/".
        for (const auto& [path, published] : published_) {
            const size_t cut = path.rfind(L'\\');
            const std::string folder = ToAscii(path.substr(0, cut)) + "/";
            auto found = std::find(folders.begin(), folders.end(), folder);
            if (found == folders.end()) found = folders.insert(folders.end(), folder);
            writer.AddFile(static_cast<int16_t>(found - folders.begin()), ToAscii(path.substr(cut + 1)),
                           path == relative ? content : published);
        }
        // The package carries the current manifests unchanged, so the tampered record no longer
        // matches the digest they publish.
        writer.Finish(folders, "main0001", ReadFileBytes(serverFolder_ + L"zuRelease\\zu.manifestmain0001"), "plus0002",
                      ReadFileBytes(serverFolder_ + L"zuRelease\\zus.manifestplus0002"));
        WriteFileBytes(serverFolder_ + L"zuReleasePack\\zu.zippack0001", out.str());
    }

    static std::string ToAscii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    std::wstring LastBox() const {
        const auto shown = boxes_.Shown();
        // Answers empty when no box was shown, so the comparison fails instead of reading past the
        // end.
        return shown.empty() ? L"" : shown.back().caption + L": " + shown.back().text;
    }
};

TEST_F(VerifiedRoad, APackageRecordThatIsNotWhatItsManifestPublishesStopsTheInstall) {
    Publish(kSmallGame, PublishVersions());
    TamperPackage(L"data\\a.txt", "HELLO");
    ASSERT_TRUE(RunUntilMessage(LoginUrl("&miniver=pack00000001")));
    EXPECT_EQ(LastBox(), L"解压文件失败: a.txt,文件校验失败");
    EXPECT_FALSE(FileExists(GameFolder() + L"data\\a.txt")) << "the tampered file is never installed";
    EXPECT_FALSE(FileExists(GameFolder() + L"zuRelease\\zu.manifestmain0001")) << "the next start installs again";
    EXPECT_FALSE(FileExists(ClientLogPath())) << "no game starts";
}

TEST_F(VerifiedRoad, AFileThatIsNotWhatItsManifestPublishesIsAFailedDownload) {
    // A small file is checked when its body arrives; a large one, fetched to disk, as it is inflated
    // into place.
    for (const auto& [relative, content] : std::map<std::wstring, std::string>{
             {L"data\\a.txt", "hello again"}, {L"data\\big.bin", std::string(17 << 20, 'z') + "end"}}) {
        // Each case installs the first version from a fresh start, so the tampered file arrives
        // only as an update.
        Restart();
        Publish(kSmallGame, PublishVersions());
        ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
        // The log is removed here, so any log found later can only come from the tampered run.
        DeleteFileW(ClientLogPath().c_str());
        std::map<std::wstring, std::string> next = kSmallGame;
        next[relative] = content;
        Publish(next, SecondVersions());
        const std::string digest = Sha256Hex(content);
        // The served name is the relative path plus the tag of the content's digest.
        const std::wstring payload = serverFolder_ + relative + TagOf(std::wstring(digest.begin(), digest.end()));
        ASSERT_TRUE(FileExists(payload));
        std::string tampered = content;
        // Flipping 0x20 turns 'h' into 'H' and 'z' into 'Z', so the length stays the same but the
        // digest differs.
        tampered[0] ^= 0x20;
        // The body is still a sound container, so only the digest check can refuse it.
        WriteFileBytes(payload, MakeContainer(tampered));
        Restart();
        ASSERT_TRUE(RunUntilMessage(LoginUrl("&miniver=pack00000002")));
        const std::wstring box = LastBox();
        const std::wstring name = relative.substr(relative.rfind(L'\\') + 1);
        // rfind at position 0 checks that the box starts with this text.
        EXPECT_EQ(box.rfind(L"下载文件失败: -8 , ", 0), 0u) << "refused by its check: " << Utf8Of(box);
        EXPECT_EQ(box.substr(box.size() - name.size()), name);
        const std::wstring target = GameFolder() + relative;
        // The target may still hold the first version's bytes; only the tampered bytes must never
        // be there.
        EXPECT_TRUE(!FileExists(target) || ReadFileBytes(target) != tampered) << "the refused bytes never land";
        EXPECT_FALSE(FileExists(GameFolder() + L"zuRelease\\zu.manifestmain0003")) << "the manifest does not finish";
        EXPECT_FALSE(FileExists(ClientLogPath())) << "no game starts";
        // Cutting the trailing separator before deleting lets the next case install from nothing.
        DeleteDirectoryTree(ForwardSlashes(GameFolder().substr(0, GameFolder().size() - 1)));
    }
}

}  // namespace
