/*
 * Tests for the owning wrappers of Windows handles and COM state. Each test creates a real object,
 * moves its owner, and then asks the system itself whether anything was given back: the DC's
 * current bitmap, WindowFromDC, ReleaseDC's answer, or a zero-timeout wait. The moved-from owner
 * must be empty and give back nothing, while the receiving owner still holds the object and
 * releases it later. Each COM case runs on a fresh thread, so the thread's own CoInitializeEx
 * state starts unset and cannot leak between cases.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/unique_com.h"
#include "base/unique_handle.h"

namespace {

// GetCurrentObject with OBJ_BITMAP answers which bitmap the DC holds now, so each check reads the
// DC's real state rather than the owner's.
HGDIOBJ SelectedBitmap(HDC dc) { return GetCurrentObject(dc, OBJ_BITMAP); }

TEST(Owners, ASelectionBringsBackWhatItReplacedOnceWhereverItWasMoved) {
    const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    // Two distinct 1x1 bitmaps with one plane and one bit per pixel, so the test can tell which
    // one is selected.
    const UniqueBitmap first(CreateBitmap(1, 1, 1, 1, nullptr)), second(CreateBitmap(1, 1, 1, 1, nullptr));
    ASSERT_TRUE(first && second);
    // The DC's own starting bitmap, which must come back only when the last selection ends.
    const HGDIOBJ original = SelectedBitmap(dc.get());
    UniqueSelection moved;
    {
        UniqueSelection outer = SelectInto(dc.get(), first.get());
        {
            // Selections nest: this one replaces `first`, so its end must bring back `first`, not
            // the original.
            const UniqueSelection inner = SelectInto(dc.get(), second.get());
            EXPECT_EQ(SelectedBitmap(dc.get()), second.get());
        }
        EXPECT_EQ(SelectedBitmap(dc.get()), first.get()) << "the inner selection put back the outer one's";
        // Moving hands the duty to restore the original to `moved`, so the end of the scope below
        // must restore nothing.
        moved = std::move(outer);
        EXPECT_FALSE(outer);
    }
    EXPECT_EQ(SelectedBitmap(dc.get()), first.get()) << "the moved-from owner restored nothing";
    // reset on the receiving owner is what finally puts the original bitmap back.
    moved.reset();
    EXPECT_EQ(SelectedBitmap(dc.get()), original);
}

TEST(Owners, AWindowDcKeepsItsWindowAndIsReleasedOnce) {
    // A class of common DCs, taken from the system's cache and given back.
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KfOwnersTest";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
    ASSERT_TRUE(window);
    HDC released = nullptr;
    {
        UniqueWindowDc moved;
        {
            // GetWindowDc pairs the DC with its window, because ReleaseDC needs both.
            UniqueWindowDc dc = GetWindowDc(window);
            ASSERT_TRUE(dc);
            moved = std::move(dc);
            EXPECT_FALSE(dc);
        }
        EXPECT_EQ(moved.get().context, window);
        EXPECT_EQ(WindowFromDC(moved.get()), window) << "still out after the moved-from owner went";
        released = moved.get();
    }
    // ReleaseDC answers 1 for a DC it released and 0 otherwise, so 0 here shows the owner had
    // already released it.
    EXPECT_EQ(ReleaseDC(window, released), 0) << "the owner released it: nothing is left to release";
    // What the owner hands ReleaseDC is a pair it accepts.
    HandleWith<HDC, HWND> taken = GetWindowDc(window).release();
    // release() gives up ownership without releasing, so this ReleaseDC is the only one and must
    // answer 1.
    EXPECT_EQ(ReleaseDC(taken.context, taken.handle), 1);
    DestroyWindow(window);
}

TEST(Owners, AMovedOwnerLeavesItsSourceEmptyAndClosesNothing) {
    UniqueEvent event;
    {
        // A manual-reset event created signalled, so a zero-timeout wait returns WAIT_OBJECT_0
        // only while the handle is still open.
        UniqueEvent source(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        ASSERT_TRUE(source);
        event = std::move(source);
        EXPECT_FALSE(source);
    }
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0) << "the handle is still open";

    UniqueVariant text;
    {
        UniqueVariant source(L"kept");
        text = std::move(source);
        // The source must be left VT_EMPTY, so that its destructor frees no BSTR the target still
        // uses.
        EXPECT_EQ(source.value().vt, VT_EMPTY);
    }
    ASSERT_EQ(text.value().vt, VT_BSTR);
    EXPECT_STREQ(text.value().bstrVal, L"kept");
}

// A thread's COM around a ScopedCom: whether the scope counted as started, and what a multithreaded
// start-up answers once the scope has ended, before and after the thread undoes its own start-up.
struct ComProbe {
    bool started = false;
    // Starting at E_FAIL means a probe that never ran fails every case.
    HRESULT afterScope = E_FAIL;
    HRESULT afterUndo = E_FAIL;
};

// S_FALSE also counts as SUCCEEDED and needs its CoUninitialize, so the probe leaves the thread's
// count as it found it.
HRESULT ProbeMultithreaded() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(result)) CoUninitialize();
    return result;
}

ComProbe ProbeScopedCom(bool ownStart, DWORD ownModel) {
    ComProbe probe;
    std::thread([&] {
        // When ownStart is false, own stays false and ownModel is never used, so only a start that
        // succeeded is undone at the end.
        const bool own = ownStart && SUCCEEDED(CoInitializeEx(nullptr, ownModel));
        {
            const ScopedCom com;
            probe.started = static_cast<bool>(com);
        }
        probe.afterScope = ProbeMultithreaded();
        if (own) CoUninitialize();
        probe.afterUndo = ProbeMultithreaded();
    }).join();
    return probe;
}

TEST(Owners, ScopedComBalancesOnlyWhatItStarted) {
    // In the second case the thread stays single-threaded after the scope, so a multithreaded
    // start answers RPC_E_CHANGED_MODE. In the third case the scope does not count as started, and
    // the thread's own start is still in place, so the answer is S_FALSE.
    const struct {
        const char* thread;
        bool ownStart;
        DWORD ownModel;
        bool started;
        HRESULT afterScope;
    } cases[] = {
        {"without COM", false, 0, true, S_OK},
        {"single-threaded already (S_FALSE)", true, COINIT_APARTMENTTHREADED, true, RPC_E_CHANGED_MODE},
        {"in the multithreaded apartment", true, COINIT_MULTITHREADED, false, S_FALSE},
    };
    for (const auto& c : cases) {
        const ComProbe probe = ProbeScopedCom(c.ownStart, c.ownModel);
        EXPECT_EQ(probe.started, c.started) << c.thread;
        EXPECT_EQ(probe.afterScope, c.afterScope) << c.thread << ": the thread's own COM is as it was";
        // Once the thread's own start is undone, a fresh start answers S_OK, which shows no count
        // is left over.
        EXPECT_EQ(probe.afterUndo, S_OK) << c.thread << ": nothing is left over";
    }
}

}  // namespace
