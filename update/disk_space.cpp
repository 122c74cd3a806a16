/*
 * Before an update writes anything, this checks that the bytes it needs fit on the game folder's
 * volume. An unreadable volume lets the update go on, and a full one stops it. Tests can set the
 * free figure, which FreeBytes returns in place of the system's.
 */
#include "update/disk_space.h"

#include <windows.h>

#include <atomic>

#include "base/log.h"
#include "update/core/space_rules.h"
#include "update/update_session.h"
#include "update/update_ui.h"

namespace {

std::atomic<bool> g_overridden{false};
std::atomic<uint64_t> g_freeForTesting{0};

bool FreeBytes(const std::wstring& folder, uint64_t& free) {
    if (g_overridden) {
        free = g_freeForTesting;
        return true;
    }
    ULARGE_INTEGER available{};
    // Only the bytes available to the calling user are counted, so disk quotas apply.
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
    free = available.QuadPart;
    return true;
}

}  // namespace

bool RoomForUpdate(uint64_t need) {
    uint64_t free = 0;
    if (!FreeBytes(Session().gameDir, free)) {
        LogFailure(Fail(L"update: the free space of the game folder's volume is unknown", L"", GetLastError()));
        return true;
    }
    if (FitsOnVolume(need, free)) return true;
    StopUpdate(Fail(NotEnoughSpaceText(need, free), L"提示"));
    return false;
}

void OverrideFreeSpaceForTesting(std::optional<uint64_t> freeBytes) {
    // The value is stored before the flag, so a reader that sees the flag set also reads the new
    // figure.
    g_freeForTesting = freeBytes.value_or(0);
    g_overridden = freeBytes.has_value();
}
