// Games the launcher could not take are refused with a message naming the culprit, before anything is
// published; a failure half-way leaves nothing the launcher would take for a publication.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>

#include "tests/publisher/publisher_fixture.h"
#include "tools/publisher/game_files.h"

namespace {

TEST_F(PublisherTest, UnreadableFilesAreRefused) {
    MakeSampleGame();
#ifdef _WIN32
    // Open by another program without sharing, as a running game holds its files.
    const HANDLE held = CreateFileW(Below(game_, "data/a.txt").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ExpectRefused(Options(out_), "cannot read");
    CloseHandle(held);
#else
    fs::create_symlink(game_ / "gone", Below(game_, "data/link.bin"));
    ExpectRefused(Options(out_), "link.bin");
    fs::remove(Below(game_, "data/link.bin"));
    fs::create_directory_symlink(game_ / "deep", Below(game_, "data/linked"));  // its files would be left out
    ExpectRefused(Options(out_), "linked");
#endif
}

TEST_F(PublisherTest, NamesWithoutCodePage936FormAreRefused) {
    for (const std::string& relative : {std::string(u8"data/ก.txt"), std::string(u8"ภาพ/a.txt")}) {
        fs::remove_all(game_);
        MakeSampleGame();
        Put(relative, "x");
        ExpectRefused(Options(out_), "no code page 936 form");
    }
}

#ifndef _WIN32
// Names a Windows folder cannot even hold, so only a Linux game folder can bring them.
TEST_F(PublisherTest, NamesTheLauncherRefusesAreRefused) {
    for (const char* relative : {"data/CON.txt", "data/a\\b.txt", "con/a.txt", "data/x:y"}) {
        fs::remove_all(game_);
        MakeSampleGame();
        Put(relative, "x");
        ExpectRefused(Options(out_), "the launcher refuses");
    }
}
#endif

#ifndef _WIN32
// Natively only: the count is the same code under wine, where making the files takes half a minute.
TEST_F(PublisherTest, MoreFilesThanTheFormatsCountAreRefused) {
    for (int folder = 0; folder < 64; ++folder) fs::create_directories(Below(game_, "f" + std::to_string(folder)));
    for (size_t i = 0; i <= kMaxGameFiles; ++i)
        std::ofstream(Below(game_, "f" + std::to_string(i % 64) + "/" + std::to_string(i)));
    ExpectRefused(Options(out_), "more than 32767 files");
}
#endif

TEST_F(PublisherTest, FilesOf4GiBAreRefused) {
    MakeSampleGame();
    std::ofstream(Below(game_, "big/huge.bin"));
    fs::resize_file(Below(game_, "big/huge.bin"), uint64_t(1) << 32);  // sparse: nothing is written
    ExpectRefused(Options(out_), "4 GiB");
}

TEST_F(PublisherTest, AnOutputFolderInsideTheGameFolderIsRefused) {
    MakeSampleGame();
    const std::string before = TreeDigests(game_);
    for (const fs::path& out : {game_ / "server", game_ / "data" / ".." / "x", game_}) {
        ExpectRefused(Options(out), "inside the game folder");
        EXPECT_EQ(TreeDigests(game_), before);
    }
}

TEST_F(PublisherTest, ShortVersionTextsAreRefused) {
    MakeSampleGame();
    PublishOptions options = Options(out_);
    options.manifest2Version = L"abc";
    ExpectRefused(options, "at least 4 characters");
}

// A payload that cannot be put in place (a folder stands at its name) fails the run while the other
// threads are at work: their temporary files, and the package being written, go.
TEST_F(PublisherTest, AFailureHalfWayLeavesNoPublication) {
    MakeSampleGame();
    fs::create_directories(Below(out_, "big/text.txt8a5dd650/blocked"));
    for (unsigned threads : {1u, 3u}) {
        PublishOptions options = Options(out_);
        options.threads = threads;
        ExpectRefused(options, "text.txt8a5dd650");
    }
}

}  // namespace
