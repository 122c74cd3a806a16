// The free space of the game folder's volume, checked before an update writes anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// True when `need` bytes fit on the volume of the game folder. Otherwise the update is stopped with
// the message naming both figures, and false: nothing is queued or deleted by the caller then. A
// volume whose free space cannot be read counts as large enough (the writes report their own failures).
bool RoomForUpdate(uint64_t need);

// Tests stand in the volume's free bytes; none: the system's answer.
void OverrideFreeSpaceForTesting(std::optional<uint64_t> freeBytes);
