#include "base/core/log_line.h"

#include <gtest/gtest.h>

namespace {

TEST(LogLine, StampThreadAndOneLineOfUtf8) {
    const LogStamp stamp{2026, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(LogLine(stamp, 1234, L"fetched package"), "2026-03-04 05:06:07.008 [1234] fetched package\r\n");
    EXPECT_EQ(
        LogLine(stamp, 7, L"解压文件失败"),
        "2026-03-04 05:06:07.008 [7] \xE8\xA7\xA3\xE5\x8E\x8B\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB1\xE8\xB4\xA5\r\n");
    // A text that quotes the system's message, line break and all, stays one line.
    EXPECT_EQ(LogLine(stamp, 7, L"a\r\nb\tc\x7F"), "2026-03-04 05:06:07.008 [7] a  b c \r\n");
}

TEST(LogLine, AnEventIsCutAtItsLimit) {
    const std::string line = LogLine(LogStamp{}, 1, std::wstring(kLogEventChars * 3, L'x'));
    EXPECT_EQ(line.size(), std::string("0000-00-00 00:00:00.000 [1] ").size() + kLogEventChars + 2);
}

TEST(LogNeedsRotation, TheFileNeverPassesItsLimit) {
    const uint64_t limit = kLogLimitBytes;
    struct Case {
        uint64_t file, line;
        bool rotates;
    } cases[] = {
        {0, 100, false},           {0, limit + 1, false},  // an empty file takes any line: none is lost to the rule
        {limit - 100, 100, false}, {limit - 100, 101, true},
        {limit, 1, true},          {limit * 4, 1, true},   // a file from a build with a larger limit
        {1, limit, true},          {1, UINT64_MAX, true},  // no overflow in the sum
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogNeedsRotation(c.file, c.line, limit), c.rotates) << c.file << "+" << c.line;
}

}  // namespace
