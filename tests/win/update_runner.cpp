// Runs one resource update as the launcher does, in a process of its own, so that tests can kill it:
//   kf_update_runner PROGRAM_DIR ROAMING_DIR HOST LOGIN_URL   (KF_OPERATOR_KEY: a public key to check against)
// Exits 0 when the game was started, 1 when the update stopped with a message, 2 on bad arguments.
// A repair link's URL (loginType=4) runs a repair instead, to its end.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "app/global_module.h"
#include "app/launcher.h"
#include "base/message_box.h"
#include "base/strings.h"
#include "update/update_driver.h"

namespace {

// A repair has no window that closes at its end: the loop is told when it is over.
void CALLBACK EndWithTheRepair(HWND, UINT, UINT_PTR, DWORD) {
    if (!App().update->repairing) PostMessageW(App().formLogin.GetHwnd(), WM_CLOSE, 0, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return 2;
    // Folders come as "<folder>\." so that their closing backslash does not escape the quote.
    std::wstring programDir = argv[1], roaming = argv[2];
    for (std::wstring* folder : {&programDir, &roaming})
        if (folder->size() > 1 && folder->back() == L'.') folder->pop_back();
    OverrideFoldersForTesting(roaming, ReplaceAll(programDir, L"\\", L"/"));
    OverrideHostsForTesting(argv[3]);
    // A run against a signed tree names the operator's public key.
    if (const char* key = std::getenv("KF_OPERATOR_KEY")) OverrideOperatorKeyForTesting(key);
    CGlobalModule app(ModuleSetup::FromProcess());
    app.settings.instance = GetModuleHandleW(nullptr);
    wcscpy(app.settings.title, L"Kivo游戏微端");
    wcscpy(app.settings.windowClass, L"KivoFerryRunner");
    RegisterWindowClass();
    app.formLogin.CreateWindowOnly();
    bool stopped = false;
    SetMessageBoxHandler([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        std::string narrow;
        ToNarrow(text.c_str(), narrow);
        std::fprintf(stderr, "message: %s\n", narrow.c_str());
        stopped = true;
        PostMessageW(App().formLogin.GetHwnd(), WM_CLOSE, 0, 0);
        return IDOK;
    });
    const ULONGLONG start = GetTickCount64();
    const bool repair = std::wstring(argv[4]).find(L"loginType=4") != std::wstring::npos;
    if (repair) {
        RepairGame(argv[4]);
        SetTimer(nullptr, 0, 20, &EndWithTheRepair);
    } else {
        StartResourceUpdate(false, argv[4]);
    }
    RunMessageLoop();
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("%s: %llu ms, peak working set %.1f MiB\n", repair ? "repair" : "update", GetTickCount64() - start,
                double(memory.PeakWorkingSetSize) / (1 << 20));
    return stopped ? 1 : 0;
}
