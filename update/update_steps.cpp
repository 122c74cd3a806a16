/*
 * Times update steps for the log: each step's slot holds its start in milliseconds since the
 * system started, and zero means not begun.
 */
#include "update/update_steps.h"

#include <windows.h>

#include <string>

#include "base/log.h"

namespace {

const wchar_t* const kStepNames[] = {L"version files", L"manifests",    L"package download", L"package install",
                                     L"file updates",  L"client start", L"whole update"};
static_assert(sizeof kStepNames / sizeof kStepNames[0] == static_cast<size_t>(UpdateStep::Count), "a name a step");

}  // namespace

void StepClock::Begin(UpdateStep step) {
    uint64_t idle = 0;
    // The compare-exchange writes only into a zero slot, so concurrent begins leave exactly one
    // start.
    started_[static_cast<int>(step)].compare_exchange_strong(idle, GetTickCount64());
}

void StepClock::End(UpdateStep step) {
    const uint64_t started = started_[static_cast<int>(step)].exchange(0);
    // Exchanging with zero lets only one of several concurrent ends log the step.
    if (started == 0) return;
    Log(std::wstring(L"update step ") + kStepNames[static_cast<int>(step)] + L": " +
        std::to_wstring(GetTickCount64() - started) + L" ms");
}

void StepClock::Reset() {
    for (auto& started : started_) started = 0;
}
