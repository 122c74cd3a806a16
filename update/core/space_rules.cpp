/*
 * Formats the not-enough-space message from two byte counts shown in MiB.
 */
#include "update/core/space_rules.h"

#include <cwchar>

namespace {

std::wstring Megabytes(uint64_t bytes) {
    wchar_t text[32];
    // The count is divided by 1024 * 1024, so 1572864 bytes show as "1.5 MB".
    std::swprintf(text, sizeof text / sizeof text[0], L"%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

std::wstring NotEnoughSpaceText(uint64_t need, uint64_t free) {
    return L"磁盘空间不足：本次更新需要 " + Megabytes(need) + L"，游戏所在磁盘只剩 " + Megabytes(free) +
           L"。请清理磁盘后重试。";
}
