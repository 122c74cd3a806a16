// Whether an update fits on the game folder's volume, and what the player reads when it does not.
#pragma once

#include <cstdint>
#include <string>

// Whether `need` bytes fit into `free` bytes.
inline bool FitsOnVolume(uint64_t need, uint64_t free) { return need <= free; }

// "磁盘空间不足：…" with both figures in MB (one decimal), so the player sees how much to clear.
std::wstring NotEnoughSpaceText(uint64_t need, uint64_t free);
