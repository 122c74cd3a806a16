// What the operator sees while a game is published.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/publisher/publisher_fixture.h"
#include "tools/publisher/progress.h"

namespace {

// Each case's expected text pins how BarText derives its parts. With 128 of 512 MiB after 4 s, the
// speed is 32.0 MiB/s, and the remaining 384 MiB at that speed take 12 s, shown as "0:12". The bar
// follows bytes and not files: 31/32 files with 600/512 MiB shows a full bar and "0:00". With 0/0
// bytes the bar is also full. With no bytes moved, the time left is "-:--". With 30 GiB of 60 done
// in 1800 s, the speed is 30720/1800 ≈ 17.1 MiB/s, so 30:00 is left.
TEST(ProgressBar, ShowsFilesBytesSpeedAndTimeLeft) {
    const struct {
        ProgressCounts counts;
        const char* bar;
    } cases[] = {
        {{0, 32, 0, 512 << 20, 0}, "[....................] 0/32 files  0/512 MiB  0.0 MiB/s  -:-- left"},
        {{8, 32, 128 << 20, 512 << 20, 4}, "[#####...............] 8/32 files  128/512 MiB  32.0 MiB/s  0:12 left"},
        {{31, 32, 600ull << 20, 512 << 20, 600}, "[####################] 31/32 files  600/512 MiB  1.0 MiB/s  0:00 left"},
        {{3, 3, 0, 0, 1}, "[####################] 3/3 files  0/0 MiB  0.0 MiB/s  -:-- left"},
        {{1, 2, 30ull << 30, 60ull << 30, 1800}, "[##########..........] 1/2 files  30720/61440 MiB  17.1 MiB/s  30:00 left"},
    };
    for (const auto& c : cases) EXPECT_EQ(BarText(c.counts), c.bar);
}

// Away from a terminal, a log gets the steps and one line per file, in the package's order.
TEST_F(PublisherTest, ALogGetsOneLinePerFileInOrder) {
    MakeSampleGame();
    PublishOptions options = Options(out_);
    options.log = std::tmpfile();
    ASSERT_NE(options.log, nullptr);
    PublishWith(options);
    std::rewind(options.log);
    std::string log;
    for (int c; (c = std::fgetc(options.log)) != EOF;) log.push_back(static_cast<char>(c));
    std::fclose(options.log);
    // The sample game holds nine files, so the step line announces 9.
    size_t at = log.find("publishing 9 files");
    EXPECT_NE(at, std::string::npos) << log;
    // Only the count prefix is checked for the ninth line. The root file comes first and the rest
    // follow in folder order.
    const char* files[] = {"[1/9] root.ini: 0.0 MiB -> ", "[2/9] big/mixed.bin: 3.0 MiB -> 1.6 MiB",
                           "[3/9] big/noise.bin",        "[4/9] big/text.txt",
                           "[5/9] data/a.txt",           "[6/9] data/sub/empty.dat",
                           "[7/9] deep/x/special.dat",   "[8/9] deep/x/y/z.bin",
                           "[9/9] "};
    for (const char* line : files) {
        // Each search starts at the previous match, which makes the order part of the check. The
        // leading "\n" makes each entry begin a line.
        at = log.find(std::string("\n") + line, at);
        EXPECT_NE(at, std::string::npos) << line << " in\n" << log;
    }
    EXPECT_NE(log.find("writing the package", at), std::string::npos) << log;
}

}  // namespace
