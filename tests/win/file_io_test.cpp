// Files of the game folder written under a temporary name and renamed into place at the end.
#include "update/file_io.h"

#include <gtest/gtest.h>

#include "base/folders.h"
#include "tests/win/test_support.h"

namespace {

TEST(AtomicFile, CommitPutsTheWholeFileInPlaceAndLeavesNoTemporaryName) {
    TempFolder folder;
    CreateDirectories(folder.Path() + L"data\\sub");
    WriteFileBytes(folder.Path() + L"data\\sub\\old.txt", "the old content, longer than the new");
    // Game paths join folder and name with either separator.
    for (const std::wstring name : {L"data/sub\\old.txt", L"data/sub\\new.txt", L"data\\中文.bin"}) {
        AtomicFileWriter writer(folder.Path() + name);
        ASSERT_EQ(writer.Open(), 0u);
        ASSERT_TRUE(writer.Write("new ", 4) && writer.Write("content", 7));
        EXPECT_EQ(writer.Commit(), 0u);
        EXPECT_EQ(ReadFileBytes(folder.Path() + name), "new content");
        EXPECT_FALSE(FileExists(folder.Path() + name + L".kftmp"));
    }
}

TEST(AtomicFile, AFileThatCannotBeReplacedKeepsItsContentAndTheTemporaryGoes) {
    TempFolder folder;
    const std::wstring path = folder.Path() + L"held.txt";
    WriteFileBytes(path, "in use");
    // A running game holds its file without letting it be deleted or replaced.
    UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    AtomicFileWriter writer(path);
    ASSERT_EQ(writer.Open(), 0u);
    ASSERT_TRUE(writer.Write("new", 3));
    EXPECT_NE(writer.Commit(), 0u);
    held.reset();
    EXPECT_EQ(ReadFileBytes(path), "in use");
    EXPECT_FALSE(FileExists(path + L".kftmp"));
}

TEST(AtomicFile, AWriterDroppedBeforeCommitLeavesNeitherName) {
    TempFolder folder;
    {
        AtomicFileWriter writer(folder.Path() + L"a.bin");
        ASSERT_EQ(writer.Open(), 0u);
        ASSERT_TRUE(writer.Write("half", 4));
    }
    EXPECT_FALSE(FileExists(folder.Path() + L"a.bin"));
    EXPECT_FALSE(FileExists(folder.Path() + L"a.bin.kftmp"));
}

}  // namespace
