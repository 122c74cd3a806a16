// Files of the game folder written under a temporary name and renamed into place at the end.
#include "update/file_io.h"

#include <gtest/gtest.h>

#include "base/folders.h"
#include "tests/win/test_support.h"

namespace {

// Counts files and folders as ForEachEntry walks them; the callback returns true every time, so
// every entry is visited.
int EntryCount(const std::wstring& folder) {
    int count = 0;
    ForEachEntry(folder, [&](const std::wstring&, unsigned long) { return ++count, true; });
    return count;
}

TEST(AtomicFile, CommitPutsTheWholeFileInPlaceAndLeavesNoTemporaryName) {
    TempFolder folder;
    CreateDirectories(folder.Path() + L"data\\sub");
    // The old file is longer than the new content, so the exact match below shows that no tail of
    // it survives.
    WriteFileBytes(folder.Path() + L"data\\sub\\old.txt", "the old content, longer than the new");
    // Game paths join folder and name with either separator.
    for (const std::wstring name : {L"data/sub\\old.txt", L"data/sub\\new.txt", L"data\\中文.bin"}) {
        AtomicFileWriter writer(folder.Path() + name);
        ASSERT_EQ(writer.Open(), 0u);
        ASSERT_TRUE(writer.Write("new ", 4) && writer.Write("content", 7));
        EXPECT_EQ(writer.Commit(), 0u);
        EXPECT_EQ(ReadFileBytes(folder.Path() + name), "new content");
        // Without a temporary folder, the writer's temporary file is the target's name with
        // ".kftmp" added.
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
    // Commit returns 0 on success and a non-zero value when the file cannot be put in place.
    EXPECT_NE(writer.Commit(), 0u);
    held.reset();
    EXPECT_EQ(ReadFileBytes(path), "in use");
    // The temporary file is removed even when the commit fails.
    EXPECT_FALSE(FileExists(path + L".kftmp"));
}

TEST(AtomicFile, AWriterDroppedBeforeCommitLeavesNeitherName) {
    TempFolder folder;
    {
        AtomicFileWriter writer(folder.Path() + L"a.bin");
        ASSERT_EQ(writer.Open(), 0u);
        ASSERT_TRUE(writer.Write("half", 4));
    }
    // A writer destroyed without Commit leaves neither the target nor its temporary file behind.
    EXPECT_FALSE(FileExists(folder.Path() + L"a.bin"));
    EXPECT_FALSE(FileExists(folder.Path() + L"a.bin.kftmp"));
}

// Writes in a folder of temporary files: two at once never share a name, and whatever happens, the
// folder is left as it was found.
TEST(AtomicFile, WritesThroughATemporaryFolderLeaveItEmpty) {
    TempFolder folder;
    // On success the folder's path comes back exactly as it was given.
    const std::wstring temporary = PrepareTemporaryFolder(folder.Path() + L"tmp/");
    ASSERT_EQ(temporary, folder.Path() + L"tmp/");
    CreateDirectories(folder.Path() + L"data");
    const std::wstring held = folder.Path() + L"data\\held.txt";
    WriteFileBytes(held, "in use");
    {
        AtomicFileWriter first(folder.Path() + L"data/a.txt", temporary);
        AtomicFileWriter second(folder.Path() + L"data/b.txt", temporary);
        AtomicFileWriter third(held, temporary);
        for (AtomicFileWriter* writer : {&first, &second, &third}) ASSERT_EQ(writer->Open(), 0u);
        ASSERT_TRUE(first.Write("one", 3) && second.Write("two", 3) && third.Write("new", 3));
        // While they are open, each of the three writers has its own file in the temporary folder.
        EXPECT_EQ(EntryCount(temporary), 3);
        EXPECT_EQ(first.Commit(), 0u);
        EXPECT_EQ(second.Commit(), 0u);
        // The file is held only after the first two commits, so only the third commit fails.
        UniqueFile hold(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_NE(third.Commit(), 0u) << "a file held by the game is not replaced";
    }
    EXPECT_EQ(ReadFileBytes(folder.Path() + L"data\\a.txt"), "one");
    EXPECT_EQ(ReadFileBytes(folder.Path() + L"data\\b.txt"), "two");
    EXPECT_EQ(ReadFileBytes(held), "in use");
    EXPECT_EQ(EntryCount(temporary), 0);
    EXPECT_EQ(EntryCount(folder.Path() + L"data"), 3) << "nothing beside the targets";

    // RemoveDirectoryW removes only an empty folder, so this call also confirms that nothing was
    // left in it.
    ASSERT_TRUE(RemoveDirectoryW(temporary.c_str()));
    AtomicFileWriter gone(folder.Path() + L"data/a.txt", temporary);
    // With the temporary folder gone, the writer puts its temporary file beside the target.
    ASSERT_EQ(gone.Open(), 0u) << "a folder gone since: beside the target";
    ASSERT_TRUE(gone.Write("after", 5));
    EXPECT_EQ(gone.Commit(), 0u);
    EXPECT_EQ(ReadFileBytes(folder.Path() + L"data\\a.txt"), "after");
    // Still three entries, so the temporary file made beside the target is gone too.
    EXPECT_EQ(EntryCount(folder.Path() + L"data"), 3);
}

// What a crash left in the folder goes when it is prepared again; a file another launcher is writing,
// and anything not ours, stays.
TEST(AtomicFile, PreparingTheTemporaryFolderRemovesOnlyACrashsLeftovers) {
    TempFolder folder;
    const std::wstring temporary = folder.Path() + L"tmp\\";
    CreateDirectories(folder.Path() + L"tmp\\sub");
    // A name in the writers' temporary pattern counts as a crash's leftover; keep.txt does not.
    WriteFileBytes(temporary + L"77-3.kftmp", "left by a crash");
    WriteFileBytes(temporary + L"keep.txt", "not ours");
    // This writer opens before the folder is prepared, so its temporary file sits inside that
    // folder and must survive the preparation.
    AtomicFileWriter writing(folder.Path() + L"x.txt", temporary);
    ASSERT_EQ(writing.Open(), 0u);
    EXPECT_EQ(PrepareTemporaryFolder(temporary), temporary);
    EXPECT_FALSE(FileExists(temporary + L"77-3.kftmp"));
    EXPECT_TRUE(FileExists(temporary + L"keep.txt"));
    // The three entries are keep.txt, the sub folder and the open writer's file.
    EXPECT_EQ(EntryCount(temporary), 3) << "the open file and the folder stay";
    EXPECT_EQ(writing.Commit(), 0u);

    WriteFileBytes(folder.Path() + L"file", "a file, not a folder");
    // A path that names a file, or whose parent folders are missing, returns an empty result; the
    // missing folders are not created.
    EXPECT_EQ(PrepareTemporaryFolder(folder.Path() + L"file/"), L"");
    EXPECT_EQ(PrepareTemporaryFolder(folder.Path() + L"no/such/tmp/"), L"");
}

}  // namespace
