// What the login window shows of an update: a worker's burst of reports reaches it paced, the newest last,
// and a task queued behind the reports never sees an older line after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "app/global_module.h"
#include "tests/win/test_support.h"
#include "update/update_session.h"
#include "update/update_ui.h"

namespace {

class ShownModule : public CGlobalModule {
public:
    void ShowUpdateProgress(float fraction, float) override { fractions.push_back(fraction); }
    void ShowUpdateStatus(const std::wstring& text, float) override { statuses.push_back(text); }

    std::vector<float> fractions;  // UI thread only
    std::vector<std::wstring> statuses;
};

bool Pacing() {
    UpdateSession::PendingShow& pending = Session().pendingShow;
    std::lock_guard<std::mutex> hold(pending.lock);
    return pending.pacing;
}

TEST(UpdateUi, ABurstIsShownPacedNewestLastAndBeforeATaskQueuedBehindIt) {
    ShownModule app;
    constexpr int kReports = 2000;
    bool taskRan = false;
    size_t fractionsBefore = 0, statusesBefore = 0;
    std::thread worker([&] {
        for (int i = 1; i <= kReports; ++i) {
            ReportStatus(L"file " + std::to_wstring(i));
            ReportProgress(static_cast<float>(i) / kReports);
        }
        OnUiThread([&] {
            taskRan = true;
            fractionsBefore = app.fractions.size();
            statusesBefore = app.statuses.size();
        });
    });
    const bool ran = PumpUntil([&] { return taskRan; });
    worker.join();
    ASSERT_TRUE(ran);
    ASSERT_GT(fractionsBefore, 0u);
    ASSERT_GT(statusesBefore, 0u);
    EXPECT_EQ(app.fractions[fractionsBefore - 1], 1.0f) << "the last report is shown before the task";
    EXPECT_EQ(app.statuses[statusesBefore - 1], L"file 2000");
    EXPECT_TRUE(std::is_sorted(app.fractions.begin(), app.fractions.end())) << "never an older share after a newer";
    EXPECT_LT(app.fractions.size(), static_cast<size_t>(kReports)) << "a burst is shown a few times, not per report";

    ASSERT_TRUE(PumpUntil([] { return !Pacing(); })) << "the pacing ends once the reports stop";
    EXPECT_EQ(app.fractions.size(), fractionsBefore) << "nothing shown after the task";
    EXPECT_EQ(app.statuses.size(), statusesBefore);

    // A later report starts showing again, at once on the UI thread.
    ReportProgress(0.25f);
    EXPECT_EQ(app.fractions.back(), 0.25f);
    ASSERT_TRUE(PumpUntil([] { return !Pacing(); }));
}

// The check of a repair ends at the whole and its fetch starts again from nothing: however quickly the
// second follows, the window shows the whole between them.
TEST(UpdateUi, APhasesEndIsShownBeforeTheNextPhasesShares) {
    ShownModule app;
    bool taskRan = false;
    std::thread worker([&] {
        for (float share : {0.5f, 0.99f, 1.0f, 0.01f, 0.02f}) ReportProgress(share);
        OnUiThread([&] { taskRan = true; });
    });
    const bool ran = PumpUntil([&] { return taskRan; });
    worker.join();
    ASSERT_TRUE(ran);
    ASSERT_FALSE(app.fractions.empty());
    const auto whole = std::find(app.fractions.begin(), app.fractions.end(), 1.0f);
    ASSERT_NE(whole, app.fractions.end()) << "the end of the first phase is shown";
    EXPECT_EQ(app.fractions.back(), 0.02f);
    EXPECT_TRUE(std::is_sorted(app.fractions.begin(), whole + 1)) << "then the second phase";
    EXPECT_TRUE(std::is_sorted(whole + 1, app.fractions.end()));
    ASSERT_TRUE(PumpUntil([] { return !Pacing(); }));
}

}  // namespace
