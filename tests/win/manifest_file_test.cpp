/*
 * Tests of the update client's manifest handling, run through the UpdateTest fixture, which
 * supplies the session, the queued downloads (TakeQueued), the completion count and the shown
 * message boxes. LoadFromDownload compares a downloaded manifest container with the local one
 * found by its file-name prefix. It queues one download per new or changed entry, creates their
 * folders and sets the byte totals. When nothing is left to fetch, it finishes at once and keeps
 * the download under its new name. StoreEntryPayload then writes each fetched payload through a
 * temporary folder and reports the write that completes the set. Further tests cover fetch-path
 * tags, transfer-rate windows, and finding or deleting local manifests by prefix.
 */
#include "update/update_session.h"
#include "update/manifest_file.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include "base/folders.h"
#include "tests/win/update_fixture.h"
#include "update/core/container.h"
#include "net/download_tags.h"
#include "update/update_state.h"

namespace {

using ManifestFlow = UpdateTest;

// Records are name, hash text, size and folder index, listed out of name order. The sizes are
// picked so that sums can be traced: b.bin and c.dat together make 20 + 30 = 50.
const std::vector<ManifestRecord> kRemote = {
    {"b.bin", "hash-b-0002", 20, 0}, {"a.txt", "hash-a-0001", 10, 1}, {"c.dat", "hash-c-0003", 30, 1}};

// A large entry is fetched beside its target under a tag cut from the server's hash text: whatever that
// text holds, the fetch stays beside the target and leads back to it.
TEST(FetchPath, TheServersTagNamesNoOtherFolderStreamOrMark) {
    // The cases show that '\\', '/', '.' and ':' in a tag each become '_'. For example,
    // "\\..\\..\\x" has seven such characters and gives "_______x", so a tag can never add a
    // second ".kfdl" mark or reach another folder.
    const std::wstring target = L"C:\\game\\big.pak";
    const struct {
        const wchar_t* tag;
        const wchar_t* path;
    } cases[] = {
        {L"ab12CD34", L"C:\\game\\big.pak.kfdlab12CD34"},
        {L"\\..\\..\\x", L"C:\\game\\big.pak.kfdl_______x"},
        {L"../../x/", L"C:\\game\\big.pak.kfdl______x_"},
        {L":s.kfdl", L"C:\\game\\big.pak.kfdl_s_kfdl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FetchPath(target, c.tag), c.path) << c.tag;
        // TargetOfFetch must undo FetchPath for every case, including tags that held the mark's
        // own text.
        EXPECT_EQ(TargetOfFetch(FetchPath(target, c.tag)), target) << c.tag;
    }
}

TEST_F(ManifestFlow, WithoutALocalManifestEveryEntryIsFetchedInNameOrder) {
    const std::wstring localPath = app_.update->clientDir + L"zu.manifestnew12345";
    // The last container argument is the header's total of bytes to fetch. It differs on purpose
    // from the sum of the sizes (10 + 20 + 30 = 60).
    LoadFromDownload(ManifestContainer({"data", "data/sub"}, kRemote, 777), localPath, 0);
    const std::vector<DownloadTask> queued = TakeQueued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].tag, DT_FILE);
    // a.txt comes first although it is listed second, so entries are queued in name order. The
    // folder text keeps its own '/' and a '\\' is added before the name.
    EXPECT_EQ(queued[0].savePath, app_.update->gameDir + L"data/sub\\a.txt");
    // The tag is the name plus the first and last four characters of the hash text: "hash-a-0001"
    // gives "hash" + "0001".
    EXPECT_EQ(queued[0].extra, L"a.txthash0001");
    EXPECT_EQ(queued[0].url, L"data/sub\\a.txthash0001");
    // The payload is fetched into memory and written later by StoreEntryPayload.
    EXPECT_TRUE(queued[0].toMemory);
    EXPECT_EQ(queued[1].savePath, app_.update->gameDir + L"data\\b.bin");
    EXPECT_EQ(queued[2].savePath, app_.update->gameDir + L"data/sub\\c.dat");
    EXPECT_TRUE(PathIsDirectoryW((GameFolder() + L"data\\sub").c_str())) << "folders are created";
    EXPECT_EQ(Session().state.bytesToFetch[0], 777) << "the header's total, as stated";
    EXPECT_EQ(Session().state.totalToFetch, 777);
    // No completion is counted while fetches are still queued.
    EXPECT_EQ(completions_, 0);
}

TEST_F(ManifestFlow, OnlyNewAndChangedEntriesAreFetched) {
    const std::wstring oldPath = ClientFolder() + L"zu.manifestold1old1";
    WriteFileBytes(oldPath, ManifestContainer({"data", "data/sub"},
                                              {{"a.txt", "hash-a-0001", 10, 1},
                                               {"b.bin", "HASH-B-0002", 20, 0},  // differs in letter case only
                                               {"gone.txt", "hash-g-0009", 5, 0}}));
    CreateDirectories(GameFolder() + L"data");
    WriteFileBytes(GameFolder() + L"data\\gone.txt", "stays");
    LoadFromDownload(ManifestContainer({"data", "data/sub"}, kRemote), app_.update->clientDir + L"zu.manifestnew1new1", 0);
    const std::vector<DownloadTask> queued = TakeQueued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].extra, L"b.binhash0002");
    EXPECT_EQ(queued[1].extra, L"c.dathash0003");
    // With a local manifest, the total here is the sizes of the two queued entries, 20 + 30.
    EXPECT_EQ(Session().state.bytesToFetch[0], 50);
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"data\\gone.txt"), "stays") << "local-only files are left alone";
    EXPECT_EQ(completions_, 0);
}

TEST_F(ManifestFlow, ACurrentManifestFinishesAtOnceUnderItsNewName) {
    WriteFileBytes(ClientFolder() + L"zu.manifestold1old1", ManifestContainer({"data", "data/sub"}, kRemote));
    WriteFileBytes(ClientFolder() + L"zus.manifestspecial", "untouched");
    const std::string downloaded = ManifestContainer({"data", "data/sub"}, kRemote, 60);
    // With one manifest pending, finishing this one raises completions_ to 1.
    Session().state.pendingManifests = 1;
    LoadFromDownload(downloaded, app_.update->clientDir + L"zu.manifestnew1new1", 0);
    EXPECT_TRUE(TakeQueued().empty());
    EXPECT_EQ(completions_, 1);
    // The old local manifest is deleted and the download is stored under the new name. The file
    // with the other prefix is left as it was.
    EXPECT_FALSE(FileExists(ClientFolder() + L"zu.manifestold1old1"));
    EXPECT_EQ(ReadFileBytes(ClientFolder() + L"zu.manifestnew1new1"), downloaded);
    EXPECT_EQ(ReadFileBytes(ClientFolder() + L"zus.manifestspecial"), "untouched");
}

TEST_F(ManifestFlow, LaterRecordsOfOneNameWin) {
    // Both records have the name x.bin, and the second one decides folder and tag: "second-hash"
    // gives "seco" + "hash".
    LoadFromDownload(ManifestContainer({"one", "two"}, {{"x.bin", "first-hash", 1, 0}, {"x.bin", "second-hash", 2, 1}}),
                     app_.update->clientDir + L"zu.manifestdupl", 0);
    const std::vector<DownloadTask> queued = TakeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].savePath, app_.update->gameDir + L"two\\x.bin");
    EXPECT_EQ(queued[0].url, L"two\\x.binsecohash");
}

TEST_F(ManifestFlow, AnEmptyManifestWithoutALocalOneFinishesAtOnce) {
    Session().state.pendingManifests = 1;
    // With no records and no local manifest, nothing is queued, the load finishes and the file is
    // kept.
    LoadFromDownload(ManifestContainer({}, {}), app_.update->clientDir + L"zus.manifestempty", 1);
    EXPECT_EQ(completions_, 1);
    EXPECT_TRUE(FileExists(ClientFolder() + L"zus.manifestempty"));
}

TEST_F(ManifestFlow, CorruptManifestsAreReportedAndNeverFinish) {
    const std::wstring localPath = app_.update->clientDir + L"zu.manifestbad1bad1";
    struct Case {
        const char* what;
        std::string body;
        std::wstring caption;
    } cases[] = {
        {"not inflatable", std::string("\x10\0\0\0\x04\0\0\0abcd", 12), L"解压文件失败"},
        {"folder index out of range", ManifestContainer({"a"}, {{"x", "hash", 1, 1}}), L"Error"},
        {"a name leaving the game folder", ManifestContainer({"a"}, {{"..\\..\\..\\evil.dll", "hash", 1, 0}}),
         L"Error"},
    };
    // For each corrupt body, nothing is queued, nothing finishes, a box is shown and the
    // downloaded manifest is not stored.
    for (auto& c : cases) {
        Session().state.pendingManifests = 1;
        LoadFromDownload(c.body, localPath, 0);
        EXPECT_TRUE(TakeQueued().empty()) << c.what;
        EXPECT_EQ(completions_, 0) << c.what;
        ASSERT_FALSE(boxes_.Shown().empty()) << c.what;
        EXPECT_EQ(boxes_.Shown().back().caption, c.caption) << c.what;
        EXPECT_FALSE(FileExists(localPath)) << c.what;
    }
    // The second case's box reports the folder count 1 and the index 1. With one folder, only
    // index 0 is valid.
    EXPECT_EQ(boxes_.Shown()[1].text, L"FolderIndex Out of Range! mFolderIdxCount = 1,idx=1");
}

TEST_F(ManifestFlow, AnUnreadableLocalManifestContributesNothing) {
    WriteFileBytes(ClientFolder() + L"zu.manifestbroken", "not a container");
    Session().state.pendingManifests = 1;
    LoadFromDownload(ManifestContainer({"d"}, {{"x", "hash", 1, 0}}), app_.update->clientDir + L"zu.manifestnew", 0);
    // The second box names the unreadable local file. Its entries then add nothing and the byte
    // total stays 0.
    ASSERT_EQ(boxes_.Shown().size(), 2u);
    EXPECT_EQ(boxes_.Shown()[1].caption, L"读取本地Manifest文件信息失败");
    EXPECT_EQ(boxes_.Shown()[1].text, app_.update->clientDir + L"zu.manifestbroken");
    EXPECT_EQ(Session().state.bytesToFetch[0], 0);
    EXPECT_EQ(completions_, 0);
}

TEST_F(ManifestFlow, EntryPayloadsAreWrittenAndTheLastOneFinishes) {
    LoadFromDownload(ManifestContainer({"d"}, {{"1.txt", "hash1", 1, 0}, {"2.txt", "hash2", 1, 0}}),
                     app_.update->clientDir + L"zu.manifestpay", 0);
    ManifestFile& manifest = *Session().state.current[0];
    const std::wstring first = GameFolder() + L"d\\1.txt", second = GameFolder() + L"d\\2.txt";
    // A payload that fails to decode is reported with the target path and an error number, and the
    // call returns false.
    EXPECT_FALSE(manifest.StoreEntryPayload(std::string("\x03\0\0\0\x02\0\0\0xx", 10), first));
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, first + L",-3");
    EXPECT_EQ(boxes_.Shown()[0].caption, L"解压文件失败");
    // The call returns false while another entry is still outstanding, even though the file is
    // written.
    EXPECT_FALSE(manifest.StoreEntryPayload(MakeContainer("one"), first));
    EXPECT_FALSE(manifest.StoreEntryPayload(MakeContainer("two"), GameFolder() + L"d\\no\\such\\folder\\x"))
        << "a file that cannot be written is not counted";
    // Only the write that stores the last outstanding entry returns true.
    EXPECT_TRUE(manifest.StoreEntryPayload(MakeContainer("two"), second));
    EXPECT_EQ(ReadFileBytes(first), "one");
    EXPECT_EQ(ReadFileBytes(second), "two");
}

// Written in the launcher's folder below the game folder and renamed into place: what a crash left there
// goes with the session's first write, and nothing stays behind.
TEST_F(ManifestFlow, EntriesAreWrittenThroughTheLaunchersFolderWhichACrashLeavesNothingIn) {
    const std::wstring temporary = GameFolder() + L".kfwrite\\";
    CreateDirectories(temporary);
    WriteFileBytes(temporary + L"12-0.kftmp", "left by a crash");
    LoadFromDownload(ManifestContainer({"d"}, {{"1.txt", "hash1", 1, 0}, {"2.txt", "hash2", 1, 0}}),
                     app_.update->clientDir + L"zu.manifestpay", 0);
    ManifestFile& manifest = *Session().state.current[0];
    // The session's first write clears what a crash left in the launcher's folder.
    EXPECT_FALSE(manifest.StoreEntryPayload(MakeContainer("one"), GameFolder() + L"d\\1.txt"));
    EXPECT_FALSE(FileExists(temporary + L"12-0.kftmp"));
    // A failed decode leaves no partial file behind, and the retry below still succeeds.
    EXPECT_FALSE(manifest.StoreEntryPayload(std::string("\x03\0\0\0\x02\0\0\0xx", 10), GameFolder() + L"d\\2.txt"));
    EXPECT_TRUE(manifest.StoreEntryPayload(MakeContainer("two"), GameFolder() + L"d\\2.txt"));
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"d\\1.txt"), "one");
    EXPECT_EQ(ReadFileBytes(GameFolder() + L"d\\2.txt"), "two");
    // Each file was moved out of the temporary folder, so nothing remains there.
    EXPECT_TRUE(PathIsDirectoryEmptyW(temporary.c_str()));
}

TEST_F(ManifestFlow, TotalsCountOnlyKnownManifestsFromTheFirst) {
    UpdateState& state = Session().state;
    state.SetBytesToFetch(0, 100);
    EXPECT_EQ(state.totalToFetch, 100);
    state.ResetUpdateState();
    // After the reset, manifest 0 has no value yet, so a value for manifest 1 alone leaves the
    // total at 0. Once manifest 0 is set, the total is 10 + 50 = 60.
    state.SetBytesToFetch(1, 50);
    EXPECT_EQ(state.totalToFetch, 0);
    state.SetBytesToFetch(0, 10);
    EXPECT_EQ(state.totalToFetch, 60);
}

// The rate is bytes per millisecond (kilobytes a second) over windows of at least a second, whenever the
// system started: a float clock has lost milliseconds after hours, and the 32-bit count wraps after
// 49.7 days.
TEST(TransferRate, KeptOverWindowsOfASecondWhateverTheClockReads) {
    constexpr uint64_t kDay = 86400000;
    // The start times cover a small count, days of uptime, a start 300 ms before the 32-bit count
    // wraps, and a start well past the wrap.
    for (uint64_t start : {uint64_t{5000}, 3 * kDay + 37, (uint64_t{1} << 32) - 300, 200 * kDay + 1}) {
        UpdateState state;
        // Each call returns the running byte total.
        EXPECT_EQ(state.AddTransferredAt(0, start), 0);
        EXPECT_EQ(state.AddTransferredAt(1500, start + 600), 1500);
        EXPECT_EQ(state.rate, 0.0f) << "no full second yet, at " << start;
        state.AddTransferredAt(1500, start + 1000);
        // The first full window is 3000 bytes over 1000 ms, giving a rate of 3.0.
        EXPECT_EQ(state.rate, 3.0f) << start;
        EXPECT_EQ(state.AddTransferredAt(2500, start + 2250), 5500);
        // The next window runs from start + 1000 to start + 2250: 2500 bytes over 1250 ms gives
        // 2.0.
        EXPECT_EQ(state.rate, 2.0f) << start;
    }
}

TEST_F(ManifestFlow, EachPrefixFindsOnlyItsOwnFile) {
    WriteFileBytes(ClientFolder() + L"zus.manifestplus5678", "s");
    WriteFileBytes(ClientFolder() + L"zu.manifestmain1234", "m");
    // "zu.manifest" must not match the "zus.manifest" file, although one prefix begins the other.
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), app_.update->clientDir + L"zu.manifestmain1234");
    EXPECT_EQ(FindLocalManifest(L"zus.manifest"), app_.update->clientDir + L"zus.manifestplus5678");
    // Deleting by one prefix leaves the other prefix's file in place.
    DeleteManifestFiles(L"zu.manifest");
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), L"");
    EXPECT_TRUE(FileExists(ClientFolder() + L"zus.manifestplus5678"));
}

TEST_F(ManifestFlow, AHalfWrittenManifestLeftByACrashIsNoManifest) {
    WriteFileBytes(ClientFolder() + L"zu.manifestnew1new1.kftmp", "half a manifest");
    // A name ending in ".kftmp" is a half-written file, so it is never returned as the local
    // manifest.
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), L"");
    WriteFileBytes(ClientFolder() + L"zu.manifestold1old1", "stored");
    EXPECT_EQ(FindLocalManifest(L"zu.manifest"), app_.update->clientDir + L"zu.manifestold1old1");
    // Deleting by prefix also removes the leftover ".kftmp" file.
    DeleteManifestFiles(L"zu.manifest");
    EXPECT_FALSE(FileExists(ClientFolder() + L"zu.manifestnew1new1.kftmp"));
    EXPECT_FALSE(FileExists(ClientFolder() + L"zu.manifestold1old1"));
}

}  // namespace
