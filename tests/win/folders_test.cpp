/*
 * Checks where the per-user data folder and its Upgrade files are placed below the roaming folder,
 * that the folder is computed once and then reused, how the module's own path and directory are
 * reported, and how folder trees are created and deleted. Tests that depend on the roaming folder
 * construct a TestFolders before their first call. The last of these tests points the roaming
 * folder at a relative path and at a drive root, and expects every derived path to be empty and
 * the ini helpers to do nothing.
 */
#include "base/folders.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include "base/profile.h"
#include "tests/win/test_support.h"

namespace {

TEST(Folders, UserDataFolderIsCreatedBelowTheRoamingFolder) {
    TestFolders folders;
    const std::wstring dir = GetUserDataDir();
    // The expected folder ends in a separator, and every Upgrade path below is expected to start
    // with this exact string.
    EXPECT_EQ(dir, folders.Roaming() + L"Kivo游戏\\dusk\\");
    // GetUserDataDir creates the folder as well as naming it.
    EXPECT_TRUE(PathIsDirectoryW(dir.c_str()));

    EXPECT_EQ(GetUpgradeDir(), dir + L"\\Upgrade\\");
    EXPECT_TRUE(PathIsDirectoryW(GetUpgradeDir().c_str()));
    EXPECT_EQ(GetLastUpgradeIniPath(), dir + L"\\Upgrade\\LastUpgrade.ini");
    EXPECT_EQ(GetUpgraderPath(), dir + L"\\Upgrade\\KivoFerryUpgrade.exe");
}

TEST(Folders, UserDataFolderIsCachedOnceComputed) {
    TestFolders folders;
    const std::wstring first = GetUserDataDir();
    // The folder is removed after the first call, so a second call that checked the disk or
    // created the folder again would leave it in place and fail the check below.
    RemoveDirectoryW(first.c_str());
    EXPECT_EQ(GetUserDataDir(), first);
    EXPECT_FALSE(PathFileExistsW(first.c_str())) << "a cached answer does not touch the disk again";
}

TEST(Folders, ModuleDirUsesForwardSlashesAndEndsWithOne) {
    const std::wstring dir = GetModuleDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'/');
    EXPECT_EQ(dir.find(L'\\'), std::wstring::npos);
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // rfind with a start position of 0 matches only at the start, so this checks that the
    // directory is a prefix of the program's full path once its backslashes are turned into
    // forward slashes.
    EXPECT_EQ(ForwardSlashes(program).rfind(dir, 0), 0u);
}

// Long paths: the buffer starts small on purpose and must grow until the whole path fits.
TEST(Folders, TheModulePathIsWholeWhateverRoomItStartsWith) {
    // 32768 is the longest path Windows allows, so this first answer is complete and serves as the
    // reference for the smaller starting sizes.
    const std::wstring path = GetModulePath(32768);
    // More than three characters rules out an empty answer and a bare drive root such as "C:\".
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(GetModulePath(), path);
    // A starting size equal to the path's length leaves no room for the terminating null, so the
    // buffer must grow once more; size + 1 fits on the first try.
    for (unsigned long first :
         {0ul, 1ul, 5ul, static_cast<unsigned long>(path.size()), static_cast<unsigned long>(path.size() + 1)})
        EXPECT_EQ(GetModulePath(first), path) << first;
}

// A roaming folder the system names by no full path (here one relative to wherever the process is, or
// the current drive's root) leaves the user without a data folder: nothing is read or written anywhere.
TEST(Folders, WithoutAFullRoamingPathNothingOfTheUsersIsKeptAnywhere) {
    TestFolders folders;
    TempFolder current;
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring inWindows = std::wstring(windows) + L"\\Ferry.ini";
    // The profile functions put a file given without a full path in the Windows directory, so the
    // check at the end only means something if no Ferry.ini is there beforehand.
    ASSERT_FALSE(FileExists(inWindows));
    // "Roaming" is relative to the current directory and "\" is the root of the current drive;
    // neither is a full path.
    for (const wchar_t* root : {L"Roaming", L"\\"}) {
        OverrideFoldersForTesting(root, folders.Program());
        EXPECT_EQ(GetUserDataDir(), L"") << root;
        EXPECT_EQ(GetUpgradeDir(), L"") << root;
        EXPECT_EQ(GetUpgraderPath(), L"") << root;
        EXPECT_EQ(GetLastUpgradeIniPath(), L"") << root;
        // With no data folder, the write is dropped and both reads return the defaults they are
        // given.
        WriteIniString(L"Common", L"RunCount", L"7");
        EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", 0), 0) << root;
        EXPECT_EQ(ReadIniString(L"Common", L"UID", L"fallback"), L"fallback") << root;
    }
    EXPECT_FALSE(FileExists(current.Path() + L"Ferry.ini"));
    EXPECT_FALSE(PathFileExistsW((current.Path() + L"Roaming").c_str()));
    EXPECT_FALSE(FileExists(inWindows));
    EXPECT_FALSE(PathFileExistsW(L"\\Kivo游戏"));
    SetCurrentDirectoryW(previous);
}

TEST(CreateDirectories, CreatesEveryMissingLevel) {
    TempFolder temp;
    const std::wstring deep = temp.Path() + L"a\\b\\中文\\d";
    EXPECT_TRUE(CreateDirectories(deep));
    EXPECT_TRUE(PathIsDirectoryW(deep.c_str()));
    // A trailing separator and levels that already exist still count as success.
    EXPECT_TRUE(CreateDirectories(deep + L"\\")) << "existing folders are fine";
}

TEST(CreateDirectories, FailsWhereAFileBlocksThePath) {
    TempFolder temp;
    // A plain file named "file" sits where a folder level is needed, so no level can be created
    // below it.
    WriteFileBytes(temp.Path() + L"file", "x");
    EXPECT_FALSE(CreateDirectories(temp.Path() + L"file\\below"));
}

TEST(DeleteDirectoryTree, RemovesNestedHiddenAndReadableContent) {
    TempFolder temp;
    const std::wstring root = temp.Path() + L"game";
    CreateDirectories(root + L"\\sub\\deeper");
    CreateDirectories(root + L"\\hidden");
    // A hidden folder, a file with a non-ASCII name and an empty file all have to go; a return of
    // 0 means the whole tree was removed.
    SetFileAttributesW((root + L"\\hidden").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    WriteFileBytes(root + L"\\a.txt", "a");
    WriteFileBytes(root + L"\\sub\\deeper\\游戏.dat", "b");
    WriteFileBytes(root + L"\\hidden\\inside", "c");
    WriteFileBytes(root + L"\\sub\\empty", "");

    EXPECT_EQ(DeleteDirectoryTree(ForwardSlashes(root)), 0u);
    EXPECT_FALSE(PathFileExistsW(root.c_str()));
}

TEST(DeleteDirectoryTree, MissingFolderReportsTheSystemError) {
    TempFolder temp;
    // For a missing root the system's error code is returned as it is, not a generic failure.
    EXPECT_EQ(DeleteDirectoryTree(ForwardSlashes(temp.Path() + L"absent")),
              static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
}

TEST(DeleteDirectoryTree, RemovesALinkedFolderWithoutEmptyingItsTarget) {
    TempFolder temp;
    const std::wstring outside = temp.Path() + L"outside";
    const std::wstring game = temp.Path() + L"game";
    CreateDirectories(outside);
    CreateDirectories(game);
    WriteFileBytes(outside + L"\\keep.txt", "precious");
    // Creating a symbolic link can need a privilege or a system setting the test process may not
    // have, so the test is skipped rather than failed.
    if (!CreateSymbolicLinkW((game + L"\\link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "this system cannot make a folder link (error " << GetLastError() << ")";

    DeleteDirectoryTree(ForwardSlashes(game));
    // The link itself is removed, but the file in the folder it points to is left alone.
    EXPECT_TRUE(PathFileExistsW((outside + L"\\keep.txt").c_str()));
    EXPECT_FALSE(PathFileExistsW(game.c_str()));
}

}  // namespace
