/*
 * Tests InstallPackage on packages built in memory by PackageWriter and on a stored golden
 * package: where records land, which manifests are kept and what is refused. Files are read back
 * from the UpdateTest fixture's folders and message boxes from its recorder. A failing install is
 * expected to show a box, place no file and store no manifest. PackageName's short-version case
 * ends the file.
 */
#include "update/package_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "base/core/text.h"
#include "base/folders.h"
#include "tests/win/update_fixture.h"
#include "update/core/container.h"
#include "update/core/package_format.h"
#include "update/core/sha256.h"

namespace {

using PackageInstall = UpdateTest;

// folderIndex picks an entry of the folder table passed to Package; an index equal to the table's
// size is refused.
struct FileRecord {
    int16_t folderIndex;
    std::string name;
    std::string content;
};

// Records are added first, then Finish writes the folder table and the two tagged manifests: the
// main one is stored as zu.manifest plus mainTag, the special one as zus.manifest plus its tag.
std::string Package(const std::vector<std::string>& folders, const std::vector<FileRecord>& files,
                    const std::string& mainTag = "main1234") {
    std::stringstream out;
    PackageWriter writer(out);
    for (const auto& file : files) writer.AddFile(file.folderIndex, file.name, file.content);
    writer.Finish(folders, mainTag, MakeContainer("main manifest"), "plus5678", MakeContainer("special manifest"));
    return out.str();
}

std::string GoldenPackage() {
    // A missing fixture gives an empty string, which fails the install as the empty-file corrupt
    // case does.
    std::ifstream file(std::string("Z:") + KF_SOURCE_DIR + "/tests/fixtures/formats/package.bin", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(PackageInstall, GoldenPackageInstallsFilesAndManifests) {
    const std::wstring path = GameFolder() + L"zuReleasePack\\zu.zipgolden";
    CreateDirectories(GameFolder() + L"zuReleasePack");
    // An earlier manifest that the golden install must remove.
    WriteFileBytes(ClientFolder() + L"zu.manifestolder", "old");
    WriteFileBytes(path, GoldenPackage());
    ASSERT_TRUE(InstallPackage(path));
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(app_.update->packageFolders, (std::vector<std::wstring>{L"data/", L"data/sub/", L"中文目录/"}));
    EXPECT_EQ(Sha256Hex(ReadFileBytes(GameFolder() + L"data\\a.txt")),
              "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    EXPECT_EQ(Sha256Hex(ReadFileBytes(GameFolder() + L"中文目录\\图片.png")),
              "e96760a87768717bcebcfd25ddc7d46b4dbc95a4b0014def080c08539f7d90d0");
    EXPECT_TRUE(FileExists(GameFolder() + L"data\\sub\\empty.dat"));
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"data\\sub\\empty.dat"), "");
    EXPECT_EQ(Sha256Hex(ReadFileBytes(ClientFolder() + L"zu.manifestman1abcd")),
              "be3ed6fb19e3f4cb8b31ad59784f5737c6447f9bd26c8659ceea5238cb17a364");
    EXPECT_EQ(Sha256Hex(ReadFileBytes(ClientFolder() + L"zus.manifest")),
              "7c67cbe770c046729e3f5ad8adc8b1d168d9060155401d5a0362ca1ffcf0c099");
    EXPECT_FALSE(FileExists(ClientFolder() + L"zu.manifestolder"));
    EXPECT_FALSE(FileExists(path)) << "the package file goes once installed";
}

TEST_F(PackageInstall, NoRecordsStillStoresTheManifests) {
    const std::wstring path = GameFolder() + L"empty.pkg";
    WriteFileBytes(path, Package({}, {}));
    ASSERT_TRUE(InstallPackage(path));
    EXPECT_EQ(ReadFileBytes(ClientFolder() + L"zu.manifestmain1234"), MakeContainer("main manifest"));
    EXPECT_EQ(ReadFileBytes(ClientFolder() + L"zus.manifestplus5678"), MakeContainer("special manifest"));
}

TEST_F(PackageInstall, FolderTextsAreJoinedToNamesAsTheyStand) {
    const std::wstring path = GameFolder() + L"join.pkg";
    // Folder texts are put before names with no separator added: noslash and b.txt make
    // noslashb.txt, ./ and . land at the top, data/./sub/ ends in data\sub, and /lead/ stays
    // inside the game folder.
    WriteFileBytes(path, Package({"slash/", "noslash", "./", ".", "data/./sub/", "/lead/"},
                                 {{0, "a.txt", "A"}, {1, "b.txt", "B"}, {2, "c.txt", "C"}, {3, "d.txt", "D"},
                                  {4, "e.txt", "E"}, {5, "f.txt", "F"}}));
    ASSERT_TRUE(InstallPackage(path));
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"slash\\a.txt"), "A");
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"noslashb.txt"), "B");
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"c.txt"), "C");
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"d.txt"), "D") << "a folder text \".\" names the top";
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"data\\sub\\e.txt"), "E");
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"lead\\f.txt"), "F");
}

TEST_F(PackageInstall, FoldersThatExistKeepTheirOtherFilesAndNewOnesGetAllTheirRecords) {
    // "data/" exists with a file of the player's and an older copy of a record; "data/sub/", "new/" and
    // "empty/" do not; two table entries land in "twice/"; a record name with a folder in it.
    CreateDirectories(GameFolder() + L"data");
    WriteFileBytes(GameFolder() + L"data\\keep.txt", "mine");
    WriteFileBytes(GameFolder() + L"data\\a.txt", "old");
    const std::wstring path = GameFolder() + L"mixed.pkg";
    // Index 6 is the empty folder text, so top.txt lands at the top; the repeated index-2 record
    // and the two twice entries show a later record replacing an earlier one with the same path.
    WriteFileBytes(path, Package({"data/", "data/sub/", "new/", "empty/", "twice/", "./twice/", ""},
                                 {{0, "a.txt", "A"}, {1, "b.txt", "B"}, {2, "c.txt", "C"}, {4, "d.txt", "D1"},
                                  {5, "d.txt", "D2"}, {6, "top.txt", "T"}, {2, "c.txt", "C2"}}));
    ASSERT_TRUE(InstallPackage(path));
    EXPECT_TRUE(boxes_.Shown().empty());
    const struct {
        const wchar_t* path;
        const char* content;
    } files[] = {{L"data\\keep.txt", "mine"}, {L"data\\a.txt", "A"}, {L"data\\sub\\b.txt", "B"},
                 {L"new\\c.txt", "C2"}, {L"twice\\d.txt", "D2"}, {L"top.txt", "T"}};
    for (const auto& file : files) EXPECT_EQ(ReadFileBytes(GameFolder() + file.path), file.content) << file.path;
    // A folder-table entry with no records is still created.
    EXPECT_TRUE(FileExists(GameFolder() + L"empty"));
    EXPECT_FALSE(FileExists(path + L".staged")) << "the staging folder goes once installed";
}

TEST_F(PackageInstall, AFolderIndexEqualToTheCountStopsExtraction) {
    const std::wstring path = GameFolder() + L"range.pkg";
    // Two folders allow indexes 0 and 1; the 2 of the second record stops the install, and the box
    // text names that index.
    WriteFileBytes(path, Package({"a/", "b/"}, {{0, "first.txt", "1"}, {2, "second.txt", "2"}, {0, "third.txt", "3"}}));
    EXPECT_FALSE(InstallPackage(path));
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, L"Package FolderIdx Out of Range ,2");
    EXPECT_EQ(boxes_.Shown()[0].caption, L"Error");
    EXPECT_FALSE(FileExists(GameFolder() + L"a\\first.txt")) << "nothing is placed from a package that fails";
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), L"") << "no manifest is stored";
    // Unlike after a successful install, the package file stays.
    EXPECT_TRUE(FileExists(path));
}

TEST_F(PackageInstall, NamesThatWouldLeaveTheGameFolderAreRefused) {
    // The cases cover parent references in the name or the folder, a drive-relative name, a
    // :stream suffix, the device name CON, an absolute path and ./ under the . folder; each must
    // fail with a box.
    struct Case {
        std::string folder, name;
    } cases[] = {
        {"a/", "../../../outside.txt"}, {"../", "outside.txt"}, {"", "C:outside.txt"},
        {"a/", "x.txt:stream"},         {"a/", "CON"},          {"", "/abs.txt"},
        {".", "./outside.txt"},
    };
    for (auto& c : cases) {
        const std::wstring path = GameFolder() + L"evil.pkg";
        WriteFileBytes(path, Package({c.folder}, {{0, c.name, "evil"}}));
        EXPECT_FALSE(InstallPackage(path)) << c.folder << c.name;
        EXPECT_FALSE(boxes_.Shown().empty()) << c.folder << c.name;
    }
    EXPECT_FALSE(FileExists(folders_.Program() + L"outside.txt"));
    EXPECT_FALSE(FileExists(folders_.Program() + L"client\\outside.txt"));
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), L"");
}

TEST_F(PackageInstall, CorruptPackagesAreReportedNotTrusted) {
    const std::string whole = Package({"d/"}, {{0, "f.bin", std::string(5000, 'f')}});
    // Each case changes the same valid package: cut at 40 bytes, cut short by 30, its first six
    // bytes replaced, or no bytes at all.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut inside a record", whole.substr(0, 40)},
        {"cut inside the manifests", whole.substr(0, whole.size() - 30)},
        {"folder table offset past the end", std::string("\x01\0\xFF\xFF\xFF\x7F", 6) + whole.substr(6)},
        {"empty file", ""},
    };
    for (auto& c : cases) {
        const std::wstring path = GameFolder() + L"corrupt.pkg";
        WriteFileBytes(path, c.bytes);
        EXPECT_FALSE(InstallPackage(path)) << c.what;
    }
    // None of the failures stored a main manifest.
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), L"");
}

TEST(PackageName, FirstFourAndLastFourOfTheVersion) {
    // The name takes the first four and the last four characters, so a five-character version
    // overlaps: abcde gives abcd and bcde.
    EXPECT_EQ(PackageName(L"abcd1234"), L"zu.zipabcd1234");
    EXPECT_EQ(PackageName(L"abcde"), L"zu.zipabcdbcde");
}

}  // namespace
