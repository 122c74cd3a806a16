// The support log on disk: beside Ferry.ini, bounded by one backup, whole lines from every thread, and
// harmless when it cannot be written.
#include "base/log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "base/core/log_line.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "base/system_text.h"
#include "tests/win/test_support.h"

namespace {

// Splits the file at each '\n'; getline drops the '\n' but keeps the '\r' of the log's CRLF
// endings, which is why the expected lines below end in '\r'.
std::vector<std::string> Lines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFileBytes(path));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Measures a file by reading it whole, which is enough for the small logs these tests write.
uint64_t FileSize(const std::wstring& path) { return ReadFileBytes(path).size(); }

TEST(SupportLog, LiesBesideFerryIniWithTimeAndThread) {
    TestFolders folders;
    EXPECT_EQ(LogPath(), folders.UserData() + L"Ferry.log");
    Log(L"first event");
    Log(L"第二 event");
    const std::vector<std::string> lines = Lines(LogPath());
    ASSERT_EQ(lines.size(), 2u);
    const std::string thread = " [" + std::to_string(GetCurrentThreadId()) + "] ";
    // Skips the 23-character time prefix, whose first four characters are the year checked below,
    // and compares the thread id and the event text.
    EXPECT_EQ(lines[0].substr(23), thread + "first event\r") << lines[0];
    // The wide text written above is expected back as its UTF-8 bytes.
    EXPECT_EQ(lines[1].substr(23), thread + "\xE7\xAC\xAC\xE4\xBA\x8C event\r") << "UTF-8";
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(lines[0].substr(0, 4), std::to_string(now.wYear));
}

TEST(SupportLog, RotatesIntoOneBackupAndStaysBounded) {
    TempFolder folder;
    const std::wstring path = folder.Path() + L"t.log";
    const uint64_t limit = 2000;
    // Each event carries at least 31 characters of text, so 500 of them are over 15500 bytes, many
    // times the 2000-byte limit, and the log rotates repeatedly.
    for (int i = 0; i < 500; ++i)
        WriteLogEvent(path, limit, FormatText(L"event %04d %ls", i, std::wstring(20, L'x').c_str()));
    EXPECT_LE(FileSize(path), limit);
    EXPECT_LE(FileSize(path + L".1"), limit);
    // More than half the limit in the backup shows that rotation waits until the file is nearly
    // full.
    EXPECT_GT(FileSize(path + L".1"), limit / 2) << "the backup holds a whole file's worth";
    EXPECT_FALSE(FileExists(path + L".2"));
    const std::vector<std::string> current = Lines(path), backup = Lines(path + L".1");
    ASSERT_FALSE(current.empty());
    EXPECT_NE(current.back().find("event 0499"), std::string::npos) << "the newest event is in the log";
    // The backup ends where the log begins: nothing between them is lost.
    const int last = std::stoi(backup.back().substr(backup.back().find("event ") + 6, 4));
    const int first = std::stoi(current.front().substr(current.front().find("event ") + 6, 4));
    EXPECT_EQ(first, last + 1);
}

TEST(SupportLog, LinesFromSeveralThreadsNeverMix) {
    TempFolder folder;
    const std::wstring path = folder.Path() + L"t.log";
    const int threads = 4, each = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            // A 16 MiB limit keeps rotation out of this test, so every line stays in one file.
            for (int i = 0; i < each; ++i) WriteLogEvent(path, 1u << 24, FormatText(L"writer %d line %d end", t, i));
        });
    for (auto& writer : writers) writer.join();
    const std::vector<std::string> lines = Lines(path);
    // 4 × 300 = 1200. A torn or merged write would change the number of lines.
    ASSERT_EQ(lines.size(), static_cast<size_t>(threads * each));
    for (const auto& line : lines) {
        // The first and last "writer " are at the same place only if it appears once, so two
        // writes that mixed into one line fail here.
        EXPECT_EQ(line.find("writer "), line.rfind("writer ")) << line;
        EXPECT_EQ(line.substr(line.size() - 5), " end\r") << line;
    }
}

// The file is held only while lines come in a burst: after it, another program may take it alone, and
// the next line, with the file gone, starts a new one.
TEST(SupportLog, TheFileIsLetGoAfterABurst) {
    TempFolder folder;
    const std::wstring path = folder.Path() + L"t.log";
    for (int i = 0; i < 50; ++i) WriteLogEvent(path, kLogLimitBytes, L"burst");
    // Opening with share mode 0 succeeds only after the logger has closed its handle; WaitUntil
    // retries until it does.
    ASSERT_TRUE(WaitUntil([&] {
        return static_cast<bool>(
            UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
    }));
    EXPECT_EQ(Lines(path).size(), 50u);
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    // The write after the deletion must create a new file holding only this line.
    WriteLogEvent(path, kLogLimitBytes, L"after");
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("after"), std::string::npos);
}

TEST(SupportLog, ALogThatCannotBeWrittenChangesNothing) {
    TempFolder folder;
    // A sentinel error lets the test see that WriteLogEvent leaves the caller's last error as it
    // found it, even when its own open fails.
    SetLastError(ERROR_INVALID_DATA);
    WriteLogEvent(folder.Path() + L"missing\\t.log", kLogLimitBytes, L"event");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "the caller's error survives";
    EXPECT_FALSE(FileExists(folder.Path() + L"missing\\t.log"));

    // No data folder: nothing is written anywhere, relative to the current folder least of all.
    TestFolders folders;
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    // The current folder is the temporary one, so any write to a relative path would show up in
    // the checks below.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    OverrideFoldersForTesting(L"Roaming", folders.Program());
    EXPECT_EQ(LogPath(), L"");
    SetLastError(ERROR_INVALID_DATA);
    Log(L"event");
    LogFailure(Fail(L"text", L"caption", ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_FALSE(FileExists(folder.Path() + L"Ferry.log"));
    // No Roaming tree may appear under the current folder either.
    EXPECT_FALSE(FileExists(folder.Path() + L"Roaming\\Kivo游戏\\dusk\\Ferry.log"));
    SetCurrentDirectoryW(previous);
}

TEST(SupportLog, AFailureCarriesTheSystemsWords) {
    TestFolders folders;
    // The expected line reads caption ": " text " [system 5: " followed by the system's words and
    // "]", because ERROR_ACCESS_DENIED is 5.
    LogFailure(Fail(L"C:\\game\\a.txt,0", L"创建文件失败,检查是否游戏运行中", ERROR_ACCESS_DENIED));
    // With no code and an empty caption, only "failed: " and the text are written, with no
    // bracket.
    LogFailure(Fail(L"no pay link", L""));
    const std::vector<std::string> lines = Lines(LogPath());
    ASSERT_EQ(lines.size(), 2u);
    // The system's words depend on its language, so they are compared with SystemText rather than
    // a literal.
    const std::string denied = Utf8Of(SystemText(ERROR_ACCESS_DENIED));
    ASSERT_FALSE(denied.empty());
    EXPECT_NE(lines[0].find("failed: " + Utf8Of(L"创建文件失败,检查是否游戏运行中: C:\\game\\a.txt,0 [system 5: ") +
                            denied + "]"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("] failed: no pay link\r"), std::string::npos) << lines[1];
}

TEST(SystemText, TheSystemsAndWinInetsOwnWords) {
    EXPECT_EQ(SystemText(0), L"");
    for (unsigned long code : {static_cast<unsigned long>(ERROR_FILE_NOT_FOUND), 12029ul /* cannot connect */,
                               12007ul /* name not resolved */}) {
        const std::wstring text = SystemText(code);
        EXPECT_FALSE(text.empty()) << code;
        // Neither '\r' nor '\n' may appear anywhere in the text, so it fits inside one log line.
        EXPECT_EQ(text.find_last_of(L"\r\n"), std::wstring::npos) << code;
        EXPECT_EQ(SystemCodeText(code), L"system " + std::to_wstring(code) + L": " + text);
    }
    EXPECT_EQ(SystemCodeText(0), L"");
    // 0x2000FFFF is 536936447 in decimal. With no words found, the colon and text are left off.
    EXPECT_EQ(SystemCodeText(0x2000FFFF), L"system 536936447") << "a code the system has no words for";
}

}  // namespace
