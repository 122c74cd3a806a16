/*
 * Tests that SelectRunMode picks a mode by case-sensitive substring search of the whole command
 * line, checking /setupsucc, then /uninstallsucc, then /ShowDeskTop. It also tests that
 * CountsAsRun is false whenever /setupsucc or /ShowDeskTop appears anywhere.
 */
#include "app/core/run_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectRunMode, FirstMatchingSwitchInFixedOrderDecides) {
    // A quoted program path containing spaces, with each case's arguments appended directly after
    // it.
    const std::wstring exe = L"\"C:\\Program Files\\Kivo\\KivoFerry.exe\"";
    struct Case {
        std::wstring arguments;
        RunMode mode;
        bool countsAsRun;
    } cases[] = {
        {L"", RunMode::Normal, true},
        {L" /setupsucc", RunMode::SetupReport, false},
        {L" /uninstallsucc", RunMode::UninstallReport, true},
        {L" /ShowDeskTop", RunMode::ShowDesktop, false},
        {L" /uninstallsucc /setupsucc", RunMode::SetupReport, false},
        {L" /ShowDeskTop /uninstallsucc", RunMode::UninstallReport, false},
        {L" /SETUPSUCC", RunMode::Normal, true},  // case-sensitive
        {L" /showdesktop", RunMode::Normal, true},
        {L" /setupsuccess", RunMode::SetupReport, false},  // substring test
        {L" x/ShowDeskTopNow", RunMode::ShowDesktop, false},
        {L" /autorun", RunMode::Normal, true},
    };
    for (auto& c : cases) {
        const std::wstring commandLine = exe + c.arguments;
        EXPECT_EQ(SelectRunMode(commandLine), c.mode) << c.arguments;
        EXPECT_EQ(CountsAsRun(commandLine), c.countsAsRun) << c.arguments;
    }
}

// A switch hidden in the program path still selects its mode.
TEST(SelectRunMode, SwitchInProgramPathCounts) {
    // The whole command line is searched, program path included.
    EXPECT_EQ(SelectRunMode(L"C:\\x\\/setupsucc\\KivoFerry.exe"), RunMode::SetupReport);
}

}  // namespace
