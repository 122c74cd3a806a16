// An update killed at any moment, then run again, leaves the game exactly as published.
#include <gtest/gtest.h>

#include <functional>

#include "base/core/text.h"
#include "base/folders.h"
#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"

namespace {

class CrashSafety : public RoadTest {
protected:
    // Starts the update in a process of its own; kills it after `killAfterMs` unless negative, or as soon
    // as `killWhen` holds when one is given.
    DWORD RunInProcess(const std::wstring& loginUrl, int killAfterMs, const std::function<bool()>& killWhen = nullptr) {
        std::wstring commandLine = L"\"" + BinFolder() + L"kf_update_runner.exe\" \"" + folders_.Program() + L".\" \"" +
                                   folders_.Roaming() + L".\" " + Wide(OperatorHostPath("")) + L" \"" + loginUrl + L"\"";
        const size_t logged = ReadFileBytes(ClientLogPath()).size();
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 999;
        DWORD code = 998;
        // The kill lands at a moment of the run, whatever that moment holds; an unkilled run only ends by
        // itself, unless it hangs.
        if (killWhen) WaitUntil([&] { return killWhen() || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; });
        const int waitMs = killWhen ? 0 : killAfterMs < 0 ? kHangMs : killAfterMs;
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(waitMs)) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 97);
            WaitForSingleObject(process.hProcess, kHangMs);
            WaitForNoClient();  // the kill may have landed while the client was being started
        }
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (code == 0) {  // the game was started: let the stub client record itself and end
            ClientLog(false, logged);
            WaitForNoClient();
        }
        return code;
    }

    void ExpectAsPublished(const std::string& what) {
        for (const auto& [relative, content] : published_) {
            if (relative.rfind(L"zuDebug", 0) == 0) continue;
            EXPECT_EQ(ReadFileBytes(GameFolder() + relative), content)
                << what << ": " << std::string(relative.begin(), relative.end());
        }
    }

    static std::map<std::wstring, std::string> Game(char fill) {
        std::map<std::wstring, std::string> files;
        for (int i = 0; i < 40; ++i)
            files[FormatText(L"data\\%02d\\file%02d.bin", i % 4, i)] = std::string(200000 + i * 1000, char(fill + i % 7));
        return files;
    }
};

TEST_F(CrashSafety, AKilledInstallOrUpdateIsCompletedByTheNextStart) {
    Publish(Game('a'), PublishVersions());
    const std::wstring first = LoginUrl("&miniver=pack00000001");
    for (int killAfter : {30, 60, 120, 200, 250, 400, 700}) {
        RunInProcess(first, killAfter);
        ASSERT_EQ(RunInProcess(first, -1), 0u) << "install killed after " << killAfter << " ms";
        ExpectAsPublished("install killed after " + std::to_string(killAfter) + " ms");
    }

    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    Publish(Game('k'), v2);
    const std::wstring second = LoginUrl("&miniver=pack00000002");
    for (int killAfter : {30, 60, 120, 200, 250, 400, 700}) {
        RunInProcess(second, killAfter);
        ASSERT_EQ(RunInProcess(second, -1), 0u) << "update killed after " << killAfter << " ms";
        ExpectAsPublished("update killed after " + std::to_string(killAfter) + " ms");
    }
}

// Records are unpacked while the package arrives: a kill with half of it in (the server holds the rest)
// leaves staged records, which the next start uses when its body goes on with the same object, and drops
// when the package on the server has been replaced meanwhile.
TEST_F(CrashSafety, AKillWhileThePackageArrivesIsCompletedFromWhatWasStaged) {
    const std::wstring package = L"zuReleasePack\\zu.zippack0001";
    const std::wstring staging = GameFolder() + package + L".staged";
    const std::wstring url = LoginUrl("&miniver=pack00000001");
    for (const bool replaced : {false, true}) {
        const std::string what = replaced ? "package replaced after the kill" : "same package";
        Publish(Game('a'), PublishVersions());
        const std::string gate = Marker() + (replaced ? "-replaced" : "-same");
        // Half of the package, then a cut; the Range request that would go on is held.
        Serve(package + L".fault", "fault=cutwhole-50&gate=" + gate);
        const size_t asked = ServerRequests("/" + Marker() + "/zuReleasePack/").size();
        const auto staged = [&] { return ReadFileBytes(staging + L"\\index").find('\n') != std::string::npos; };
        RunInProcess(url, -1, staged);
        ASSERT_TRUE(staged()) << what << ": a record is staged before the package's end arrived";
        DeleteFileW((serverFolder_ + package + L".fault").c_str());
        FetchText(OperatorUrl(Wide("/__gate?open=" + gate)));
        if (replaced) {  // another length, so that the server names another object even within its second; the
            // record comes last, so the records before it lie where the staged ones of the old package do
            auto other = Game('r');
            other[L"zz\\added.bin"] = "added";
            Publish(other, PublishVersions());
        }
        ASSERT_EQ(RunInProcess(url, -1), 0u) << what;
        ExpectAsPublished(what);
        const auto requests = ServerRequests("/" + Marker() + "/zuReleasePack/");
        ASSERT_GT(requests.size(), asked + 1) << what;
        EXPECT_NE(requests.back()["headers"].get("Range", "").asString(), "") << what << ": the body went on";
        EXPECT_FALSE(FileExists(staging)) << what;
        DeleteDirectoryTree(ForwardSlashes(GameFolder().substr(0, GameFolder().size() - 1)));
    }
}

}  // namespace
