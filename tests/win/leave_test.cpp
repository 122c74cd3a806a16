// Leaving the launcher at any moment, in any way a player or another program can: the process ends by
// itself with 0, its download workers stop without being killed, and the next start ends with the game
// exactly as published.
#include <gtest/gtest.h>

#include "base/core/text.h"
#include "base/folders.h"
#include "base/profile.h"
#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"
#include "update/core/manifest_format.h"
#include "update/core/sha256.h"

namespace {

struct LeaveCase {
    const char* what;
    const wchar_t* moment;
    const wchar_t* by;
};

class Leaving : public RoadTest {
protected:
    // The launcher's normal start in a process of its own, with the driver playing the player; what the
    // driver printed, once the process has ended.
    std::string RunLauncherAndLeave(const std::wstring& loginUrl, const LeaveCase& c, DWORD* code) {
        const std::wstring output = work_.Path() + L"driver.txt";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        UniqueFile file(CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        std::wstring commandLine = L"\"" + BinFolder() + L"kf_launcher_driver.exe\" \"" + folders_.Program() + L".\" \"" +
                                   folders_.Roaming() + L".\" " + Wide(OperatorHostPath("")) + L" \"" + loginUrl +
                                   L"\" --leave " + c.moment + L" " + c.by;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = file.get();
        PROCESS_INFORMATION process = {};
        *code = 999;
        if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            if (WaitForSingleObject(process.hProcess, kHangMs) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 998);
            WaitForSingleObject(process.hProcess, kHangMs);
            GetExitCodeProcess(process.hProcess, code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        file.reset();
        WaitForNoClient();
        return ReadFileBytes(output);
    }

    // A start that runs the update to its end, as the crash tests' next start.
    DWORD RunToTheEnd(const std::wstring& loginUrl) {
        const std::wstring arguments = L"\"" + folders_.Program() + L".\" \"" + folders_.Roaming() + L".\" " +
                                       Wide(OperatorHostPath("")) + L" \"" + loginUrl + L"\"";
        const DWORD code = RunBuiltProgram(L"kf_update_runner.exe", arguments, kHangMs);
        if (code == 0) ClientLog();
        WaitForNoClient();
        return code;
    }

    void ExpectLeftCleanly(const LeaveCase& c, DWORD code, const std::string& output) {
        EXPECT_EQ(code, 0u) << c.what << "\n" << output;
        EXPECT_NE(output.find("left at "), std::string::npos) << c.what << ": the moment never came\n" << output;
        EXPECT_NE(output.find("workers left running: 0"), std::string::npos) << c.what << "\n" << output;
        EXPECT_NE(output.find("workers stopped by force: 0"), std::string::npos) << c.what << "\n" << output;
    }

    void ExpectAsPublished(const char* what) {
        for (const auto& [relative, content] : published_) {
            if (relative.rfind(L"zuDebug", 0) == 0) continue;
            EXPECT_TRUE(ReadFileBytes(GameFolder() + relative) == content)
                << what << ": " << std::string(relative.begin(), relative.end());
        }
    }

    // The published file (below the server folder) trickles in, so that it is in flight when the player
    // leaves. Not held still: a worker in a read of a silent server is woken by the end of its request on
    // Windows, which wine does not do.
    void Slow(const std::wstring& relative) {
        Serve(relative + L".fault", "fault=slow");
        slowed_.push_back(relative);
    }
    void Unslow() {
        for (const auto& relative : slowed_) DeleteFileW((serverFolder_ + relative + L".fault").c_str());
        slowed_.clear();
    }

    // A game whose package and files take a moment to unpack and fetch.
    static std::map<std::wstring, std::string> Game(char fill) {
        std::map<std::wstring, std::string> files;
        for (int i = 0; i < 40; ++i)
            files[FormatText(L"data\\%02d\\file%02d.bin", i % 4, i)] = std::string(200000 + i * 1000, char(fill + i % 7));
        files[L"data\\big.bin"] = GeneratedBytes(3 << 20) + std::string(1, fill);
        return files;
    }

    std::vector<std::wstring> slowed_;
};

TEST_F(Leaving, DuringAnInstallEndsCleanlyAndTheNextStartCompletesIt) {
    Publish(Game('a'), PublishVersions());
    const std::wstring url = LoginUrl("&miniver=pack00000001&server_id=1");
    const LeaveCase cases[] = {
        {"package download, close button", L"progress", L"close"},
        {"package unpacking, 1230 from another process", L"progress-end", L"1230"},
    };
    for (const LeaveCase& c : cases) {
        if (std::wstring(c.moment) == L"progress") Slow(L"zuReleasePack\\zu.zippack0001");
        DWORD code = 0;
        const std::string output = RunLauncherAndLeave(url, c, &code);
        Unslow();
        ExpectLeftCleanly(c, code, output);
        ASSERT_EQ(RunToTheEnd(url), 0u) << c.what;
        ExpectAsPublished(c.what);
        DeleteDirectoryTree(ForwardSlashes(GameFolder().substr(0, GameFolder().size() - 1)));
    }
}

TEST_F(Leaving, WithALargeFileInFlightTheUpgradeHandOverEndsCleanly) {
    Publish(Game('a'), PublishVersions());
    ASSERT_EQ(RunToTheEnd(LoginUrl("&miniver=pack00000001")), 0u);
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    std::map<std::wstring, std::string> next = Game('a');
    next[L"data\\big.bin"] = GeneratedBytes(3 << 20) + "changed";
    Publish(next, v2);
    Slow(L"data\\big.bin" + TagOf(Wide(Sha256Hex(next[L"data\\big.bin"]))));
    // A newer launcher is published: the version check offers it and hands over.
    Serve(L"app.ini", "[version]\r\ncurrentversion=3.0.0.9\r\n");
    Serve(L"Kivodusk.exe", ReadFileBytes(BinFolder() + L"kf_stub.exe"));
    WriteIniString(L"Common", L"VersionCheck", OperatorUrl(L"/" + Wide(Marker()) + L"/app.ini"));
    WriteIniString(L"Common", L"VersionDownLoad", OperatorUrl(L"/" + Wide(Marker()) + L"/Kivodusk.exe"));

    const LeaveCase c{"a changed file half-way, the upgrade hand-over", L"progress", L"upgrade"};
    const std::wstring url = LoginUrl("&miniver=pack00000002");
    DWORD code = 0;
    const std::string output = RunLauncherAndLeave(url, c, &code);
    Unslow();
    ExpectLeftCleanly(c, code, output);
    EXPECT_NE(output.find("检测到最新版本[3.0.0.9]"), std::string::npos) << output;
    EXPECT_TRUE(WaitUntil([&] { return FileExists(GetUpgraderPath() + L".log"); })) << "the upgrader was started";
    ASSERT_EQ(RunToTheEnd(url), 0u);
    ExpectAsPublished(c.what);
}

// Bytes that deflate cannot shrink, so that their payload trickles for seconds when slowed.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

TEST_F(Leaving, DuringARepairThatHealsEndsCleanlyAndTheNextStartEndsAsAFreshInstall) {
    std::map<std::wstring, std::string> game = Game('a');
    const std::wstring noise = L"data\\noise.bin";
    game[noise] = Noise(400000);
    Publish(game, PublishVersions());
    const std::wstring url = LoginUrl("&miniver=pack00000001");
    ASSERT_EQ(RunToTheEnd(url), 0u);
    // The game client's own log grows at every start; everything else is as the install left it.
    const auto withoutClientLog = [&] {
        auto contents = FolderContents(GameFolder());
        contents.erase(L"zuRelease\\zu.exe.log");
        return contents;
    };
    const auto fresh = withoutClientLog();
    // Whenever the player leaves, a missing file is still on its way: the heal never ends first.
    const LeaveCase cases[] = {
        {"checking the files, close button", L"progress", L"close"},
        {"the check done, 1230 from another process", L"progress-end", L"1230"},
    };
    for (const LeaveCase& c : cases) {
        WriteFileBytes(GameFolder() + L"data\\00\\file00.bin", "damaged");
        DeleteFileW((GameFolder() + noise).c_str());
        Slow(noise + TagOf(Wide(Sha256Hex(game[noise]))));
        DWORD code = 0;
        const std::string output = RunLauncherAndLeave(RepairUrl(), c, &code);
        Unslow();
        ExpectLeftCleanly(c, code, output);
        ASSERT_EQ(RunToTheEnd(url), 0u) << c.what;
        EXPECT_TRUE(withoutClientLog() == fresh) << c.what;
    }
}

TEST_F(Leaving, WithTheGameOrSocialAccountWindowOpenEndsCleanly) {
    const LeaveCase cases[] = {
        {"game window, 1230 from another process", L"game-window", L"1230"},
        {"social-account window, close button", L"social-window", L"close"},
    };
    for (const LeaveCase& c : cases) {
        DWORD code = 0;
        const std::string output = RunLauncherAndLeave(LoginUrl(""), c, &code);
        ExpectLeftCleanly(c, code, output);
    }
}

}  // namespace
