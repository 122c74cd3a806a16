// The update road over several nginx mirrors, one of which goes down while the package comes from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"
#include "update/update_driver.h"

namespace {

// Bytes that deflate cannot shrink, so that the package is as large as the game.
std::string Noise(size_t size) {
    std::mt19937 random(17);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
}

uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

using MirrorRoad = RoadTest;

TEST_F(MirrorRoad, AMirrorGoingDownMidPackageLeavesTheRestToTheOthersWhichGoOnWhereItStopped) {
    Publish({{L"res\\noise.bin", Noise(1 << 20)}, {L"data\\a.txt", "hello"}}, PublishVersions());
    const std::wstring package = L"zuReleasePack\\zu.zippack0001";
    const uint64_t size = ReadFileBytes(serverFolder_ + package).size();
    // The first mirror, where every download starts, trickles: the package is still coming when it stops.
    NginxServer first(64 * 1024), second, third;
    const std::string folder = "/" + Marker();
    const std::string hosts = first.HostPath(folder) + ";" + second.HostPath(folder) + ";" + third.HostPath(folder);
    StartResourceUpdate(false, L"http://127.0.0.1/game?loginType=100&miniver=pack00000001&f_ip=" + Wide(hosts));
    uint64_t arrived = 0;
    ASSERT_TRUE(Pump([&] {
        arrived = FileSize(GameFolder() + package);
        return arrived >= size / 8;
    }));
    first.Stop();
    ASSERT_EQ(RunLoop(), 0) << "the game started";
    ClientLog();
    WaitForNoClient();
    EXPECT_TRUE(boxes_.Shown().empty());
    ExpectInstalled();

    uint64_t sentAgain = 0;
    std::vector<std::string> ranges;
    for (const NginxServer* mirror : {&second, &third}) {
        for (const auto& request : mirror->Requests(folder + "/zuReleasePack/zu.zippack0001")) {
            sentAgain += request["sent"].asUInt64();
            ranges.push_back(request["headers"].get("Range", "").asString());
        }
    }
    ASSERT_FALSE(ranges.empty()) << "the rest of the package came from the other mirrors";
    EXPECT_EQ(ranges[0].rfind("bytes=", 0), 0u) << "asked for the rest: " << ranges[0];
    EXPECT_LE(sentAgain + arrived, size) << "what had arrived from the first mirror was fetched again";
}

}  // namespace
