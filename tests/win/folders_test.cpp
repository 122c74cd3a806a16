#include "app/folders.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include "tests/win/test_support.h"

namespace {

TEST(Folders, UserDataFolderIsCreatedBelowTheRoamingFolder) {
    TestFolders folders;
    const std::wstring dir = GetUserDataDir();
    EXPECT_EQ(dir, folders.Roaming() + L"Kivo游戏\\dusk\\");
    EXPECT_TRUE(PathIsDirectoryW(dir.c_str()));

    EXPECT_EQ(GetUpgradeDir(), dir + L"\\Upgrade\\");
    EXPECT_TRUE(PathIsDirectoryW(GetUpgradeDir().c_str()));
    EXPECT_EQ(GetLastUpgradeIniPath(), dir + L"\\Upgrade\\LastUpgrade.ini");
    EXPECT_EQ(GetUpgraderPath(), dir + L"\\Upgrade\\KivoFerryUpgrade.exe");
}

TEST(Folders, UserDataFolderIsCachedOnceComputed) {
    TestFolders folders;
    const std::wstring first = GetUserDataDir();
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
    EXPECT_EQ(ForwardSlashes(program).rfind(dir, 0), 0u);
}

TEST(CreateDirectories, CreatesEveryMissingLevel) {
    TempFolder temp;
    const std::wstring deep = temp.Path() + L"a\\b\\中文\\d";
    EXPECT_TRUE(CreateDirectories(deep));
    EXPECT_TRUE(PathIsDirectoryW(deep.c_str()));
    EXPECT_TRUE(CreateDirectories(deep + L"\\")) << "existing folders are fine";
}

TEST(CreateDirectories, FailsWhereAFileBlocksThePath) {
    TempFolder temp;
    WriteFileBytes(temp.Path() + L"file", "x");
    EXPECT_FALSE(CreateDirectories(temp.Path() + L"file\\below"));
}

TEST(DeleteDirectoryTree, RemovesNestedHiddenAndReadableContent) {
    TempFolder temp;
    const std::wstring root = temp.Path() + L"game";
    CreateDirectories(root + L"\\sub\\deeper");
    CreateDirectories(root + L"\\hidden");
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
    if (!CreateSymbolicLinkW((game + L"\\link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "this system cannot make a folder link (error " << GetLastError() << ")";

    DeleteDirectoryTree(ForwardSlashes(game));
    EXPECT_TRUE(PathFileExistsW((outside + L"\\keep.txt").c_str()));
    EXPECT_FALSE(PathFileExistsW(game.c_str()));
}

}  // namespace
