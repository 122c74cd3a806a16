// The update road end to end: from a game-login URL to a started game client, against the reference
// operator serving a published game.
#include <gtest/gtest.h>

#include "app/core/text.h"
#include "app/folders.h"
#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"
#include "update/core/manifest_format.h"
#include "update/update_driver.h"

namespace {

const std::map<std::wstring, std::string> kGame = {
    {L"data\\a.txt", "hello"},
    {L"data\\sub\\empty.dat", ""},
    {L"中文目录\\图片.png", std::string(10240, '\x5a')},
    {L"res\\big.bin", std::string(300000, 'b')},
};

class Road : public RoadTest {
protected:
    void ExpectInstalled(bool debug = false) {
        for (const auto& [relative, content] : published_) {
            if (relative.rfind(debug ? L"zuRelease" : L"zuDebug", 0) == 0) continue;
            EXPECT_EQ(ReadFileBytes(GameFolder() + relative), content) << std::string(relative.begin(), relative.end());
        }
    }

    std::vector<std::string> RequestedPaths() {
        std::vector<std::string> paths;
        for (const auto& request : ServerRequests("/" + Marker() + "/")) paths.push_back(request["path"].asString());
        return paths;
    }

    static bool Requested(const std::vector<std::string>& paths, const std::string& part) {
        for (const auto& path : paths)
            if (path.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Road, FirstInstallFromThePackageStartsTheClientWithItsCommandLine) {
    Publish(kGame, PublishVersions());
    const std::wstring url = LoginUrl("&miniver=pack00000001&server_id=" + Marker());
    ASSERT_TRUE(RunUpdate(url));
    EXPECT_TRUE(boxes_.Shown().empty()) << std::string(boxes_.Shown()[0].text.begin(), boxes_.Shown()[0].text.end());
    ExpectInstalled();
    EXPECT_TRUE(FileExists(GameFolder() + L"zuRelease\\zu.manifestmain0001"));

    const std::string payRequest = "/login/init_token_v3?forward=http%3A%2F%2F" + OperatorHostPath("").substr(0, 9) +
                                   "%3A" + std::to_string(OperatorPort()) +
                                   "%2Fpay%2F%3Fpay_source%3D2%26game_id%3D105%26server_id%3D" + Marker();
    const auto pay = ServerRequests(payRequest);
    ASSERT_EQ(pay.size(), 1u) << "the pay link was asked for exactly once";
    const std::string log = ClientLog();
    const std::string expected = " -ferry -resinfover1.0..0.7 -loadInfo" + std::string(url.begin(), url.end()) +
                                 " -payUrlhttp://127.0.0.1:" + std::to_string(OperatorPort()) + "/pay?token=";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    const auto paths = RequestedPaths();
    EXPECT_TRUE(Requested(paths, "zuReleasePack/zu.zippack0001"));
    EXPECT_FALSE(Requested(paths, "zu.manifest")) << "the package brings the manifests";
}

TEST_F(Road, CurrentManifestsStartTheClientAtOnce) {
    Publish(kGame, PublishVersions());
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    Restart();
    const size_t before = RequestedPaths().size();
    ASSERT_TRUE(RunUpdate(LoginUrl("&miniver=pack00000001")));
    const auto paths = RequestedPaths();
    std::vector<std::string> later(paths.begin() + before, paths.end());
    EXPECT_FALSE(Requested(later, "manifest"));
    EXPECT_FALSE(Requested(later, "zu.zip"));
    EXPECT_FALSE(Requested(later, "data/"));
    EXPECT_TRUE(Requested(later, "miniver_vpack00000001.ini"));
}

}  // namespace
