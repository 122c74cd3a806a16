// An update killed at any moment, then run again, leaves the game exactly as published.
#include <gtest/gtest.h>

#include "base/core/text.h"
#include "base/folders.h"
#include "tests/win/operator_client.h"
#include "tests/win/road_fixture.h"

namespace {

class CrashSafety : public RoadTest {
protected:
    // Starts the update in a process of its own; kills it after `killAfterMs` unless negative.
    DWORD RunInProcess(const std::wstring& loginUrl, int killAfterMs) {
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
        if (WaitForSingleObject(process.hProcess, killAfterMs < 0 ? kHangMs : killAfterMs) == WAIT_TIMEOUT) {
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

}  // namespace
