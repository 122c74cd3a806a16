// Computes the machine identifier in a process of its own and writes it, a line feed and the raw text
// as UTF-16 to the file named first. A second argument, a hexadecimal affinity mask (0: none), keeps the
// process on those processors before anything is computed. A third one, a thread mask, is given to this
// thread and to a second one first; a line feed and both threads' masks as found afterwards follow.
#include <windows.h>

#include <cwchar>
#include <functional>
#include <string>
#include <thread>

#include "base/core/text.h"
#include "base/unique_handle.h"
#include "telemetry/machine_id.h"

namespace {

// A thread's own mask, read by setting another (the only way the system tells it) and put back.
DWORD_PTR ThreadMask(HANDLE thread, DWORD_PTR processMask) {
    const DWORD_PTR mask = SetThreadAffinityMask(thread, processMask);
    SetThreadAffinityMask(thread, mask);
    return mask;
}

// Runs `compute` while a second thread holds `threadMask` too; both threads' masks afterwards.
std::wstring MasksAround(DWORD_PTR threadMask, const std::function<void()>& compute) {
    DWORD_PTR process = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    const UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DWORD_PTR other = 0;
    std::thread second([&] {
        SetThreadAffinityMask(GetCurrentThread(), threadMask);
        SetEvent(ready.get());
        WaitForSingleObject(done.get(), INFINITE);
        other = ThreadMask(GetCurrentThread(), process);
    });
    SetThreadAffinityMask(GetCurrentThread(), threadMask);
    WaitForSingleObject(ready.get(), INFINITE);
    compute();
    SetEvent(done.get());
    second.join();
    return FormatText(L"\n%lx %lx", static_cast<unsigned long>(ThreadMask(GetCurrentThread(), process)),
                      static_cast<unsigned long>(other));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const DWORD_PTR processMask = argc > 2 ? std::wcstoul(argv[2], nullptr, 16) : 0;
    if (processMask != 0 && !SetProcessAffinityMask(GetCurrentProcess(), processMask)) return 3;
    const DWORD_PTR threadMask = argc > 3 ? std::wcstoul(argv[3], nullptr, 16) : 0;
    std::wstring text;
    const auto compute = [&text] {
        wchar_t raw[128] = {};
        GetMachineRawText(raw);
        text = GetMachineId() + L"\n" + raw;
    };
    const std::wstring masks = threadMask != 0 ? MasksAround(threadMask, compute) : std::wstring();
    if (threadMask == 0) compute();
    text += masks;
    const UniqueFile file(CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 4;
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    return WriteFile(file.get(), text.data(), bytes, &written, nullptr) && written == bytes ? 0 : 5;
}
