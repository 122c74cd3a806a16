// The application's download requests: where they put bodies and how they use mirrors.
#include <gtest/gtest.h>

#include "base/core/text.h"
#include "app/global_module.h"
#include "update/update_requests.h"
#include "tests/win/download_recorder.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

// The callback is a plain function pointer, so the recorder is reached through a global.
DownloadRecorder* g_recorder = nullptr;
void* g_seenContext = nullptr;

// Stands in for the application's callback: notes the context, then records as usual.
int Listen(DownloadTask* task, int event, int a, int b) {
    // The application's own context is noted for the test to check, swapped for the recorder while
    // it records, then put back.
    g_seenContext = task->context;
    task->context = g_recorder;
    DownloadRecorder::Callback(task, event, a, b);
    task->context = g_seenContext;
    return 0;
}

class AppDownloads : public ::testing::Test {
protected:
    // Every download the module starts reports to Listen, and through it to this test's recorder.
    AppDownloads() : app_(ModuleSetup::FromProcess()) {
        g_recorder = &recorder_;
        app_.downloadCallback = &Listen;
    }
    // Clearing the pointer keeps a late callback from reaching a destroyed recorder.
    ~AppDownloads() override { g_recorder = nullptr; }

    static std::wstring TempPath() {
        // GetTempPathW returns the folder with a trailing backslash, so a name can be appended
        // directly.
        wchar_t path[MAX_PATH];
        GetTempPathW(MAX_PATH, path);
        return path;
    }

    TestFolders folders_;
    CGlobalModule app_;
    DownloadRecorder recorder_;
};

TEST_F(AppDownloads, ToTempStartsTheWorkersAndNamesTheFile) {
    // The workers start only with the first download.
    EXPECT_FALSE(app_.downloader->Started());
    const std::string marker = UniqueMarker();
    // The marker makes the URL unique to this run.
    DownloadToTemp(OperatorUrl(L"/gen/321?" + std::wstring(marker.begin(), marker.end())), 3,
                        L"kf-report-test.txt", {});
    ASSERT_TRUE(recorder_.WaitFinished(3));
    EXPECT_TRUE(app_.downloader->Started());
    const auto heard = recorder_.Of(3);
    EXPECT_EQ(heard.result, DL_OK);
    EXPECT_EQ(g_seenContext, &app_);
    EXPECT_EQ(heard.savePath, TempPath() + L"kf-report-test.txt");
    EXPECT_EQ(heard.retries, 0);
    EXPECT_EQ(ReadFileBytes(heard.savePath), GeneratedBytes(321));
    DeleteFileW(heard.savePath.c_str());
}

TEST_F(AppDownloads, ToTempWithoutANameUsesTheUrlAndMirrorsGetFiveAttemptsEach) {
    const std::wstring good = OperatorUrl(L"/gen/99/kf-mirrored.bin");
    // With no file name given, the name is taken from the URL's last segment, kf-mirrored.bin. The
    // first mirror points at another loopback address, and the expected retry count for the two
    // mirrors is 10.
    DownloadToTemp(good, 0, L"", {FormatText(L"http://127.0.0.2:%d/gen/99/kf-mirrored.bin", OperatorPort()), good});
    ASSERT_TRUE(recorder_.WaitFinished(0));
    const auto heard = recorder_.Of(0);
    EXPECT_EQ(heard.result, DL_OK);
    EXPECT_EQ(heard.retries, 10);
    EXPECT_EQ(heard.savePath, TempPath() + L"kf-mirrored.bin");
    DeleteFileW(heard.savePath.c_str());
}

TEST_F(AppDownloads, ToMemoryWalksTheHostList) {
    // The request path is appended to whichever host serves it: the URL heard is the second host
    // followed by "/gen/5000".
    app_.update->hostList = {FormatText(L"http://127.0.0.3:%d", OperatorPort()), OperatorUrl(L"")};
    DownloadToMemory(12, L"C:\\game\\client\\file.dat", L"file.dat", L"/gen/5000");
    ASSERT_TRUE(recorder_.WaitFinished(12));
    const auto heard = recorder_.Of(12);
    EXPECT_EQ(heard.result, DL_OK);
    EXPECT_EQ(heard.memoryBody, GeneratedBytes(5000));
    EXPECT_EQ(heard.url, OperatorUrl(L"/gen/5000"));
    EXPECT_EQ(heard.retries, 10);
}

}  // namespace
