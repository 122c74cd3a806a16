// The worker pool: starting, stopping, and tasks running side by side.
#include <gtest/gtest.h>

#include <stdexcept>

#include "net/http_downloader.h"
#include "net/thread_holder.h"
#include "tests/win/download_recorder.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

// Stops the pool; true when every worker saw its stop flag and none had to be ended by force.
bool StopsByItself(HTTPDownloader& downloader) {
    // Compares the pool's forced-stop count from before and after this Stop.
    const int forced = downloader.ForcedStops();
    downloader.Stop();
    return downloader.ForcedStops() == forced;
}

// Opens the server's gate `name`: the requests it holds go on.
void OpenGate(const std::string& name) {
    // A failed ASSERT here returns only from OpenGate; the calling test goes on.
    ASSERT_EQ(FetchText(OperatorUrl(L"/__gate?open=") + std::wstring(name.begin(), name.end())), "open");
}

class Pool : public ::testing::Test {
protected:
    DownloadRecorder recorder_;
    TempFolder temp_;
};

// The second Start adds no workers: the count stays at the constructor's 2, and the holders come
// back to the earlier number both after Stop and after destruction.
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

// The thread's function throws; the thread still ends with exit code ~0u, that is 0xFFFFFFFF.
TEST_F(Pool, AnExceptionEndsOnlyItsThread) {
    CThreadHolder holder;
    ASSERT_TRUE(holder.Start([](void*) -> unsigned { throw std::runtime_error("a worker's fault"); }, nullptr));
    ASSERT_EQ(WaitForSingleObject(holder.thread.get(), kHangMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(holder.thread.get(), &code));
    EXPECT_EQ(code, ~0u) << "the thread's failure code, and the process goes on";
}

TEST_F(Pool, ATaskQueuedBeforeStartRunsOnStart) {
    HTTPDownloader downloader(2);
    downloader.AddTask(recorder_.Task(1, OperatorUrl(L"/gen/100"), temp_.Path() + L"early.bin"));
    // AddTask only queues the task; nothing reaches the callback until Start.
    EXPECT_TRUE(recorder_.Of(1).events.empty()) << "no worker runs yet";
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(recorder_.WaitFinished(1));
    EXPECT_EQ(recorder_.Of(1).result, DL_OK);
}

TEST_F(Pool, TwoTasksRunTogetherAndAThirdWaits) {
    HTTPDownloader downloader(2);
    ASSERT_TRUE(downloader.Start());
    // Every body stops half-way until the gate opens, so the workers hold their tasks as long as the test says.
    const std::string gate = UniqueMarker().substr(3);
    const std::wstring url = OperatorUrl(L"/gen/40960?fault=hold&gate=") + std::wstring(gate.begin(), gate.end());
    for (int tag = 1; tag <= 3; ++tag)
        downloader.AddTask(recorder_.Task(tag, url, temp_.Path() + L"held" + std::to_wstring(tag) + L".bin"));
    ASSERT_TRUE(recorder_.WaitFor(1, DL_EVENT_PROGRESS));
    ASSERT_TRUE(recorder_.WaitFor(2, DL_EVENT_PROGRESS)) << "both run together";
    EXPECT_TRUE(recorder_.Of(3).events.empty()) << "the third waits for a worker";
    OpenGate(gate);
    for (int tag = 1; tag <= 3; ++tag) ASSERT_TRUE(recorder_.WaitFinished(tag));
    const auto first = recorder_.Of(1), second = recorder_.Of(2), third = recorder_.Of(3);
    EXPECT_EQ(first.result, DL_OK);
    EXPECT_EQ(third.result, DL_OK);
    // The orders come from the recorder's one counter: with finishes at 4 and 5, the third's start
    // must come after 4, so it began only once a worker was free.
    EXPECT_GT(third.startedOrder, std::min(first.finishedOrder, second.finishedOrder));
}

TEST_F(Pool, StopWhileIdleEndsEveryWorkerByItselfAndThePoolCanStartAgain) {
    HTTPDownloader downloader(2);
    ASSERT_TRUE(downloader.Start());
    // Both workers must be idle and waiting, so the stop meets no task.
    ASSERT_TRUE(WaitUntil([&] { return downloader.WaitingWorkers() == 2; }));
    EXPECT_TRUE(StopsByItself(downloader));
    EXPECT_EQ(downloader.WorkerCount(), 0u);

    ASSERT_TRUE(downloader.Start());
    // A task with an empty save path still finishes after the restart.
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
    // With 3 retries the cut attempt leaves more attempts to make, so a begun pause means the stop
    // lands between attempts.
    ASSERT_TRUE(WaitUntil([&] { return downloader.PausesBegun() == 1; })) << "the cut attempt failed";
    EXPECT_TRUE(StopsByItself(downloader));
    const auto heard = recorder_.Of(1);
    EXPECT_EQ(std::count(heard.events.begin(), heard.events.end(), DL_EVENT_FINISHED), 0);
    EXPECT_FALSE(FileExists(file)) << "the partial file is deleted";
}

TEST_F(Pool, StopDuringASlowRead) {
    HTTPDownloader downloader(2);
    ASSERT_TRUE(downloader.Start());
    const std::wstring file = temp_.Path() + L"slow.bin";
    downloader.AddTask(recorder_.Task(1, OperatorUrl(L"/gen/400000?fault=slow"), file));
    // One progress event shows the slow body is being read when the stop comes.
    ASSERT_TRUE(recorder_.WaitFor(1, DL_EVENT_PROGRESS));
    EXPECT_TRUE(StopsByItself(downloader));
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
        // The task is accepted but no worker is left, so it ends with the downloader unserved: no
        // events and no file.
        EXPECT_EQ(downloader.WorkerCount(), 0u) << "nobody is left to serve it";
    }
    EXPECT_TRUE(recorder_.Of(1).events.empty());
    EXPECT_FALSE(FileExists(temp_.Path() + L"never.bin"));
}

}  // namespace
