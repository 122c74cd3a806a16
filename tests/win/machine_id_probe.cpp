// Computes the machine identifier in a process of its own and writes it, a line feed and the raw text
// as UTF-16 to the file named first. A second argument, a hexadecimal affinity mask, keeps the process
// on those processors before anything is computed.
#include <windows.h>

#include <cwchar>
#include <string>

#include "app/unique_handle.h"
#include "telemetry/machine_id.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    if (argc > 2 && !SetProcessAffinityMask(GetCurrentProcess(), std::wcstoul(argv[2], nullptr, 16))) return 3;
    wchar_t raw[128] = {};
    GetMachineRawText(raw);
    const std::wstring text = GetMachineId() + L"\n" + raw;
    const UniqueFile file(CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 4;
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    return WriteFile(file.get(), text.data(), bytes, &written, nullptr) && written == bytes ? 0 : 5;
}
