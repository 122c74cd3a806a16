/*
 * Needing exactly the free space still fits, and the message gives both sizes in MB to one
 * decimal: 2621440 bytes is 2.5 MB, 5000000000 is 4768.4 MB.
 */
#include "update/core/space_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(FreeSpace, ThePlayerReadsBothFigures) {
    EXPECT_TRUE(FitsOnVolume(100, 100));
    EXPECT_FALSE(FitsOnVolume(101, 100));
    EXPECT_EQ(NotEnoughSpaceText(3u << 20, 2621440),
              L"磁盘空间不足：本次更新需要 3.0 MB，游戏所在磁盘只剩 2.5 MB。请清理磁盘后重试。");
    EXPECT_EQ(NotEnoughSpaceText(5000000000ull, 0),
              L"磁盘空间不足：本次更新需要 4768.4 MB，游戏所在磁盘只剩 0.0 MB。请清理磁盘后重试。");
}

}  // namespace
