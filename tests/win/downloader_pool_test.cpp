// The worker pool: starting, stopping, and tasks running side by side.
#include <gtest/gtest.h>

#include "net/http_downloader.h"
#include "tests/win/download_recorder.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

// How long Stop took, in milliseconds: far below the 5 s after which a worker would be terminated
// when the worker saw its stop flag.
ULONGLONG TimedStop(HTTPDownloader& downloader) {
    const ULONGLONG start = GetTickCount64();
    downloader.Stop();
    return GetTickCount64() - start;
}

class Pool : public ::testing::Test {
protected:
    DownloadRecorder recorder_;
    TempFolder temp_;
};

TEST_F(Pool, StartTwiceRunsTwoWorkers) {
    const size_t before = LiveThreadHolders();
    {
        HTTPDownloader downloader(2);
        EXPECT_TRUE(downloader.Start());
        EXPECT_TRUE(downloader.Start());
        EXPECT_EQ(downloader.WorkerCount(), 2u);
        EXPECT_EQ(LiveThreadHolders(), before + 2);
        downloader.Stop();
        EXPECT_FALSE(downloader.Started());
        EXPECT_EQ(LiveThreadHolders(), before);
    }
    EXPECT_EQ(LiveThreadHolders(), before);
}

TEST_F(Pool, ATaskQueuedBeforeStartRunsOnStart) {
    HTTPDownloader downloader(2);
    downloader.AddTask(recorder_.Task(1, OperatorUrl(L"/gen/100"), temp_.Path() + L"early.bin"));
    EXPECT_FALSE(recorder_.WaitFor(1, DL_EVENT_STARTED, 300));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(recorder_.WaitFinished(1));
    EXPECT_EQ(recorder_.Of(1).result, DL_OK);
}

TEST_F(Pool, TwoTasksRunTogetherAndAThirdWaits) {
    HTTPDownloader downloader(2);
    ASSERT_TRUE(downloader.Start());
    for (int tag = 1; tag <= 3; ++tag)  // each body trickles for about a second
        downloader.AddTask(recorder_.Task(tag, OperatorUrl(L"/gen/40960?fault=slow"), L""));
    for (int tag = 1; tag <= 3; ++tag) ASSERT_TRUE(recorder_.WaitFinished(tag));
    const auto first = recorder_.Of(1), second = recorder_.Of(2), third = recorder_.Of(3);
    EXPECT_LT(std::max(first.startedOrder, second.startedOrder), std::min(first.finishedOrder, second.finishedOrder))
        << "both started before either finished";
    EXPECT_GT(third.startedOrder, std::min(first.finishedOrder, second.finishedOrder));
}

TEST_F(Pool, StopWhileIdleReturnsAtOnceAndThePoolCanStartAgain) {
    HTTPDownloader downloader(2);
    ASSERT_TRUE(downloader.Start());
    Sleep(200);  // both workers are waiting for work
    EXPECT_LT(TimedStop(downloader), 2000u);
    EXPECT_EQ(downloader.WorkerCount(), 0u);

    ASSERT_TRUE(downloader.Start());
    downloader.AddTask(recorder_.Task(1, OperatorUrl(L"/gen/10"), L""));
    EXPECT_TRUE(recorder_.WaitFinished(1));
}

TEST_F(Pool, StopDuringThePauseBetweenAttempts) {
    HTTPDownloader downloader(2);
    ASSERT_TRUE(downloader.Start());
    const std::wstring file = temp_.Path() + L"partial.bin";
    DownloadTask task = recorder_.Task(1, OperatorUrl(L"/gen/50000?fault=cut"), file);
    task.retries = 3;
    downloader.AddTask(task);
    ASSERT_TRUE(recorder_.WaitFor(1, DL_EVENT_PROGRESS));
    Sleep(400);  // the cut attempt has failed; the worker pauses before the next one
    EXPECT_LT(TimedStop(downloader), 2000u);
    const auto heard = recorder_.Of(1);
    EXPECT_EQ(std::count(heard.events.begin(), heard.events.end(), DL_EVENT_FINISHED), 0);
    EXPECT_FALSE(FileExists(file)) << "the partial file is deleted";
}

TEST_F(Pool, StopDuringASlowRead) {
    HTTPDownloader downloader(2);
    ASSERT_TRUE(downloader.Start());
    const std::wstring file = temp_.Path() + L"slow.bin";
    downloader.AddTask(recorder_.Task(1, OperatorUrl(L"/gen/400000?fault=slow"), file));
    ASSERT_TRUE(recorder_.WaitFor(1, DL_EVENT_PROGRESS));
    EXPECT_LT(TimedStop(downloader), 2000u);
    const auto heard = recorder_.Of(1);
    EXPECT_EQ(std::count(heard.events.begin(), heard.events.end(), DL_EVENT_FINISHED), 0);
    EXPECT_FALSE(FileExists(file));
}

TEST_F(Pool, TasksQueuedWhileStoppedAreNeverServed) {
    {
        HTTPDownloader downloader(2);
        ASSERT_TRUE(downloader.Start());
        downloader.Stop();
        downloader.AddTask(recorder_.Task(1, OperatorUrl(L"/gen/10"), temp_.Path() + L"never.bin"));
        EXPECT_FALSE(recorder_.WaitFor(1, DL_EVENT_STARTED, 300));
    }
    EXPECT_TRUE(recorder_.Of(1).events.empty());
    EXPECT_FALSE(FileExists(temp_.Path() + L"never.bin"));
}

}  // namespace
