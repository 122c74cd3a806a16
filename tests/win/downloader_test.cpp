// One download task at a time against the reference operator server: bodies, names, failures, retries.
#include <gtest/gtest.h>

#include "base/core/text.h"
#include "base/log.h"
#include "base/system_text.h"
#include "net/http_downloader.h"
#include "tests/win/download_recorder.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

namespace {

// Each test shares one started downloader, one recorder that keeps what each task's callback
// hears, and a temporary folder whose Path() ends in a backslash.
class Downloader : public ::testing::Test {
protected:
    // Tasks are queued only after the downloader has started, so a failed start ends the test
    // before any Run.
    void SetUp() override { ASSERT_TRUE(downloader_.Start()); }

    // Queues the task and waits for its end.
    DownloadRecorder::Heard Run(const DownloadTask& task) {
        // The recorder files what it hears under task.tag, so each task in a test needs its own
        // tag; that is why the loops count tags up. If the wait fails, the failure is logged and
        // Of still returns whatever was heard.
        downloader_.AddTask(task);
        EXPECT_TRUE(recorder_.WaitFinished(task.tag)) << "task " << task.tag << " did not finish";
        return recorder_.Of(task.tag);
    }

    // Each char becomes its own wchar_t, so this is meant for ASCII text such as markers and query
    // paths.
    static std::wstring Wide(const std::string& text) {
        return std::wstring(text.begin(), text.end());
    }

    HTTPDownloader downloader_;
    DownloadRecorder recorder_;
    TempFolder temp_;
};

TEST_F(Downloader, StoresWholeBodiesInFilesAndInMemory) {
    // One byte, two sizes one byte apart, and a large body; each is fetched once into a file and
    // once into memory.
    const size_t sizes[] = {1, 10240, 10241, 100000};
    int tag = 0;
    for (size_t size : sizes) {
        const std::wstring url = OperatorUrl(FormatText(L"/gen/%u", static_cast<unsigned>(size)));
        const std::wstring file = temp_.Path() + FormatText(L"body-%u.bin", static_cast<unsigned>(size));
        DownloadRecorder::Heard toFile = Run(recorder_.Task(++tag, url, file));
        EXPECT_EQ(toFile.result, DL_OK) << size;
        EXPECT_EQ(ReadFileBytes(file), GeneratedBytes(size)) << size;
        // progressBytes adds up the progress reports, so a whole body gives exactly its size;
        // contentLength is the length the response declared.
        EXPECT_EQ(toFile.progressBytes, static_cast<long long>(size));
        EXPECT_EQ(toFile.contentLength, static_cast<int>(size));
        EXPECT_EQ(toFile.events.front(), DL_EVENT_STARTED);
        EXPECT_EQ(toFile.events.back(), DL_EVENT_FINISHED);

        // The memory task still gets a path of its own, so the check below can show that toMemory
        // writes no file even when a path is given.
        DownloadTask memoryTask = recorder_.Task(++tag, url, file + L".unused");
        memoryTask.toMemory = true;
        DownloadRecorder::Heard toMemory = Run(memoryTask);
        EXPECT_EQ(toMemory.result, DL_OK) << size;
        EXPECT_EQ(toMemory.memoryBody, GeneratedBytes(size)) << size;
        EXPECT_FALSE(FileExists(file + L".unused")) << "memory tasks write no file";
    }
}

TEST_F(Downloader, ZeroLengthBodyTruncatesTheTargetWithoutProgress) {
    const std::wstring file = temp_.Path() + L"empty.bin";
    // Older content in the target shows that the zero-length body truncates the file rather than
    // leaving it as it was.
    WriteFileBytes(file, "older content");
    DownloadRecorder::Heard heard = Run(recorder_.Task(1, OperatorUrl(L"/gen/500?fault=length0"), file));
    EXPECT_EQ(heard.result, DL_OK);
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(ReadFileBytes(file), "");
    // A zero-length body still raises one body event, but no progress event comes between start
    // and finish.
    EXPECT_EQ(heard.events, (std::vector<int>{DL_EVENT_STARTED, DL_EVENT_BODY, DL_EVENT_FINISHED}));
}

// A caller that takes no body into its file.
int RefuseEveryBody(DownloadTask* task, int event, int a, int b) {
    // Returning 1 for the body event refuses the body; every other event goes on to the recorder,
    // so the result and the events are still heard.
    if (event == DL_EVENT_BODY) return 1;
    return DownloadRecorder::Callback(task, event, a, b);
}

TEST_F(Downloader, ABodyRefusedBeforeItIsWrittenEndsTheTaskAndLeavesTheTarget) {
    const std::string marker = UniqueMarker();
    const std::wstring file = temp_.Path() + L"refused.bin";
    WriteFileBytes(file, "older content");
    DownloadTask task = recorder_.Task(1, OperatorUrl(Wide("/gen/4096?" + marker)), file);
    task.callback = &RefuseEveryBody;
    // Retries of 2 would allow three attempts; the single request counted below shows that a
    // refused body is not retried.
    task.retries = 2;
    // With deleteOnFailure off, the older content has to survive the refusal.
    task.deleteOnFailure = false;
    DownloadRecorder::Heard heard = Run(task);
    EXPECT_EQ(heard.result, DL_REFUSED);
    EXPECT_EQ(ReadFileBytes(file), "older content");
    EXPECT_EQ(ServerRequests(marker).size(), 1u) << "a refused body is not asked again";
}

TEST_F(Downloader, FailuresReportTheirCodeAndRemoveTheTarget) {
    struct Case {
        const char* query;
        int result;
        int orResult;  // a reset lands in the send or in the status read, as the timing falls
    } cases[] = {
        {"/gen/5000?fault=status-404", DL_BAD_RESPONSE, DL_BAD_RESPONSE},
        {"/gen/5000?fault=status-500", DL_BAD_RESPONSE, DL_BAD_RESPONSE},
        {"/gen/50000?fault=chunked", DL_BAD_RESPONSE, DL_BAD_RESPONSE},
        {"/gen/50000?fault=cut", DL_READ_FAILED, DL_READ_FAILED},
        {"/gen/50000?fault=reset", DL_REQUEST_FAILED, DL_BAD_RESPONSE},
    };
    int tag = 100;
    for (auto& c : cases) {
        const std::string marker = UniqueMarker();
        const std::wstring file = temp_.Path() + L"older.bin";
        WriteFileBytes(file, "an older copy");
        // The query already has its "?", so the marker is joined with "&"; ServerRequests uses the
        // marker to pick out this case's requests.
        DownloadTask task = recorder_.Task(++tag, OperatorUrl(Wide(std::string(c.query) + "&" + marker)), file);
        // Retries of 1 gives two attempts, as the request count below checks; the older copy is
        // removed even though deleteOnFailure is not set here.
        task.retries = 1;
        DownloadRecorder::Heard heard = Run(task);
        EXPECT_TRUE(heard.result == c.result || heard.result == c.orResult) << c.query << ": " << heard.result;
        EXPECT_FALSE(FileExists(file)) << c.query << ": the older copy is deleted";
        EXPECT_EQ(ServerRequests(marker).size(), 2u) << c.query << ": both attempts were made";
    }
}

TEST_F(Downloader, KeepsTheTargetWhenAskedTo) {
    const std::wstring file = temp_.Path() + L"kept.bin";
    WriteFileBytes(file, "keep me");
    DownloadTask task = recorder_.Task(1, OperatorUrl(L"/gen/10?fault=status-404"), file);
    // Turning deleteOnFailure off is what keeps the older content after the 404.
    task.deleteOnFailure = false;
    EXPECT_EQ(Run(task).result, DL_BAD_RESPONSE);
    EXPECT_EQ(ReadFileBytes(file), "keep me");
}

TEST_F(Downloader, FollowsRedirects) {
    const std::wstring file = temp_.Path() + L"moved.bin";
    // The redirect query sends the client to the path in "to", and the body of that path must end
    // up in the file.
    DownloadRecorder::Heard heard = Run(recorder_.Task(1, OperatorUrl(L"/old?fault=redirect&to=/gen/3000"), file));
    EXPECT_EQ(heard.result, DL_OK);
    EXPECT_EQ(ReadFileBytes(file), GeneratedBytes(3000));
}

TEST_F(Downloader, EmptySavePathSucceedsWithoutReadingTheBody) {
    // With an empty save path the task ends as OK straight after it starts, without a body event,
    // even for a 100000-byte body.
    DownloadRecorder::Heard heard = Run(recorder_.Task(1, OperatorUrl(L"/gen/100000"), L""));
    EXPECT_EQ(heard.result, DL_OK);
    EXPECT_EQ(heard.events, (std::vector<int>{DL_EVENT_STARTED, DL_EVENT_FINISHED}));
}

TEST_F(Downloader, NamesFromTheUrl) {
    // Dropping the trailing backslash lets the cases give the folder both with and without one;
    // both must produce folder\777.
    const std::wstring folder = temp_.Path().substr(0, temp_.Path().size() - 1);  // without the last "\"
    struct Case {
        std::wstring saveFolder;
        bool unique;
    } cases[] = {{folder, false}, {folder + L"\\", false}, {folder, true}};
    int tag = 0;
    for (auto& c : cases) {
        DownloadTask task = recorder_.Task(++tag, OperatorUrl(L"/gen/777"), c.saveFolder);
        // Only one of nameFromUrl and uniqueNameFromUrl is set in each case.
        task.nameFromUrl = !c.unique;
        task.uniqueNameFromUrl = c.unique;
        DownloadRecorder::Heard heard = Run(task);
        ASSERT_EQ(heard.result, DL_OK);
        if (!c.unique) {
            EXPECT_EQ(heard.savePath, folder + L"\\777");
        } else {
            // Worked length: the folder, "\", a 36-character unique part, "_" and "777"; a folder
            // of 20 characters gives 61.
            ASSERT_EQ(heard.savePath.size(), folder.size() + 1 + 36 + 1 + 3);
            EXPECT_EQ(heard.savePath.substr(0, folder.size() + 1), folder + L"\\");
            // Past folder.size() + 37 (the separator plus the unique part) only "_777" remains.
            EXPECT_EQ(heard.savePath.substr(folder.size() + 37), L"_777");
        }
        EXPECT_EQ(ReadFileBytes(heard.savePath), GeneratedBytes(777));
        // Each case removes its file, so the next case with the same name starts without one.
        DeleteFileW(heard.savePath.c_str());
    }
}

TEST_F(Downloader, OneNameForEveryAttemptOfATask) {
    // The task URL is empty and the urls list supplies the attempts; the save path is only a
    // folder because the name comes from the URL.
    DownloadTask task = recorder_.Task(1, L"", temp_.Path());
    task.uniqueNameFromUrl = true;
    // The first attempt names the file after its URL, then fails; the second writes to that same file.
    task.urls = {OperatorUrl(L"/f/chunked/gen/64/zu.zip"), OperatorUrl(L"/gen/64/other.zip")};
    task.urlCount = 2;
    DownloadRecorder::Heard heard = Run(task);
    EXPECT_EQ(heard.result, DL_OK);
    // The last 7 characters are "_zu.zip", the first URL's name, although the bytes came from the
    // second URL.
    EXPECT_EQ(heard.savePath.substr(heard.savePath.size() - 7), L"_zu.zip") << heard.savePath;
    EXPECT_EQ(ReadFileBytes(heard.savePath), GeneratedBytes(64));
}

TEST_F(Downloader, MirrorsAreTriedInOrder) {
    const std::string marker = UniqueMarker();
    const std::wstring path = Wide("/gen/2048?" + marker);
    const int port = OperatorPort();
    DownloadTask task = recorder_.Task(1, L"", temp_.Path() + L"mirrored.bin");
    // Nothing listens on the first two loopback addresses.
    task.urls = {FormatText(L"http://127.0.0.2:%d", port) + path, FormatText(L"http://127.0.0.3:%d", port) + path,
                 OperatorUrl(path)};
    // urlCount matches the number of entries placed in urls.
    task.urlCount = 3;
    DownloadRecorder::Heard heard = Run(task);
    EXPECT_EQ(heard.retries, 15);
    EXPECT_EQ(heard.result, DL_OK);
    // heard.url reports the mirror that delivered the body.
    EXPECT_EQ(heard.url, OperatorUrl(path));
    // The marker reached the server once, so only the third mirror ever spoke to it.
    EXPECT_EQ(ServerRequests(marker).size(), 1u);
    EXPECT_EQ(ReadFileBytes(temp_.Path() + L"mirrored.bin"), GeneratedBytes(2048));
}

TEST_F(Downloader, ARetriedMemoryBodyHoldsOneCopy) {
    DownloadTask task = recorder_.Task(1, L"", temp_.Path() + L"memory.bin");
    task.toMemory = true;
    // The first mirror cuts its body partway through; the memory body must then hold exactly 30000
    // bytes, with nothing kept from the cut attempt.
    task.urls = {OperatorUrl(L"/gen/30000?fault=cut"), OperatorUrl(L"/gen/30000")};
    task.urlCount = 2;
    DownloadRecorder::Heard heard = Run(task);
    EXPECT_EQ(heard.result, DL_OK);
    EXPECT_EQ(heard.memoryBody, GeneratedBytes(30000));
}

// A caller's check that takes only bodies of 2048 bytes.
int TakeOnly2048Bytes(DownloadTask* task, int event, int a, int b) {
    // At the received event the callback sees the whole memory body; it returns 0 to accept a body
    // of 2048 bytes and 1 to refuse any other.
    if (event == DL_EVENT_RECEIVED) return task->memoryBody.size() == 2048 ? 0 : 1;
    return DownloadRecorder::Callback(task, event, a, b);
}

TEST_F(Downloader, ABodyTheCallerRefusesIsAFailedAttempt) {
    const std::string marker = UniqueMarker();
    DownloadTask task = recorder_.Task(1, L"", temp_.Path() + L"checked.bin");
    task.toMemory = task.checkBody = true;
    task.callback = &TakeOnly2048Bytes;
    task.urls = {OperatorUrl(Wide("/gen/100?" + marker)), OperatorUrl(Wide("/gen/2048?" + marker))};
    task.urlCount = 2;
    DownloadRecorder::Heard heard = Run(task);
    EXPECT_EQ(heard.result, DL_OK);
    // The first mirror's 100-byte body is refused, so the body that is kept comes from the second
    // mirror.
    EXPECT_EQ(heard.url, task.urls[1]) << "the next mirror after the refused body";
    EXPECT_EQ(heard.memoryBody, GeneratedBytes(2048));

    DownloadTask refused = recorder_.Task(2, OperatorUrl(Wide("/gen/100?" + marker + "-refused")), temp_.Path() + L"r");
    refused.toMemory = refused.checkBody = true;
    refused.callback = &TakeOnly2048Bytes;
    // Unlike a body refused at the body event, a failed check is retried: retries of 1 gives two
    // requests and ends in DL_CHECK_FAILED.
    refused.retries = 1;
    heard = Run(refused);
    EXPECT_EQ(heard.result, DL_CHECK_FAILED);
    EXPECT_EQ(ServerRequests(marker + "-refused").size(), 2u) << "every attempt asks again";
}

TEST_F(Downloader, MemoryBodiesHaveAnUpperBound) {
    // The query makes the response claim a length far beyond 100 bytes; the task fails with
    // DL_WRITE_FAILED and keeps no byte.
    DownloadTask task = recorder_.Task(1, OperatorUrl(L"/gen/100?fault=claim-4000000000"), temp_.Path() + L"huge");
    task.toMemory = true;
    DownloadRecorder::Heard heard = Run(task);
    EXPECT_EQ(heard.result, DL_WRITE_FAILED);
    EXPECT_TRUE(heard.memoryBody.empty());
    // A task's own bound: a body one byte over it fails, one at it arrives.
    for (const size_t limit : {size_t{99}, size_t{100}}) {
        // The limit also serves as the tag, which keeps the two tasks apart from each other and
        // from tag 1.
        DownloadTask bounded = recorder_.Task(static_cast<int>(limit), OperatorUrl(Wide("/gen/100?" + UniqueMarker())), temp_.Path() + L"b");
        bounded.toMemory = true;
        // Worked bound: the 100-byte body fits a limit of 100 but fails a limit of 99.
        bounded.memoryLimit = limit;
        heard = Run(bounded);
        EXPECT_EQ(heard.result, limit == 100 ? DL_OK : DL_WRITE_FAILED) << limit;
    }
}

TEST_F(Downloader, PostsTheBodyWithItsHeader) {
    const std::string marker = UniqueMarker();
    DownloadTask task = recorder_.Task(1, OperatorUrl(Wide("/stat/report?" + marker)), L"");
    task.postData = std::string("name=\xD3\xCE&count=3");
    // postLength is set along with postData; here it is the string's byte count, 15.
    task.postLength = static_cast<int>(task.postData->size());
    EXPECT_EQ(Run(task).result, DL_OK);
    const std::vector<Json::Value> requests = ServerRequests(marker);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "POST");
    // The server records each body byte as one character, so each of the two high bytes comes back
    // as a two-byte UTF-8 sequence.
    EXPECT_EQ(requests[0]["body"].asString(), "name=\xC3\x93\xC3\x8E&count=3") << "latin-1 view of the bytes";
    // The Content-Type string has to match exactly, trailing semicolon included.
    EXPECT_EQ(requests[0]["headers"]["Content-Type"].asString(),
              "application/x-www-form-urlencoded; charset=UTF-8;");
    EXPECT_EQ(requests[0]["headers"]["User-Agent"].asString(), "HTTPDownloader");
}

TEST_F(Downloader, GetsBypassTheCache) {
    const std::string marker = UniqueMarker();
    const std::wstring url = OperatorUrl(Wide("/gen/10?" + marker));
    Run(recorder_.Task(1, url, temp_.Path() + L"a"));
    // The second fetch of the same URL must also reach the server instead of being answered from a
    // cache.
    Run(recorder_.Task(2, url, temp_.Path() + L"b"));
    const std::vector<Json::Value> requests = ServerRequests(marker);
    ASSERT_EQ(requests.size(), 2u) << "the second fetch reached the server";
    EXPECT_EQ(requests[0]["method"].asString(), "GET");
}

TEST_F(Downloader, UnsplittableUrlFailsBeforeConnecting) {
    // Text that cannot be split into host and path fails as a connect failure.
    DownloadRecorder::Heard heard = Run(recorder_.Task(1, L"not a url", temp_.Path() + L"x"));
    EXPECT_EQ(heard.result, DL_CONNECT_FAILED);
}

TEST_F(Downloader, UnwritableTargetFailsToCreate) {
    // Missing folders are not created, so creating the file fails.
    DownloadRecorder::Heard heard = Run(recorder_.Task(1, OperatorUrl(L"/gen/10"), temp_.Path() + L"no\\such\\dir\\f"));
    EXPECT_EQ(heard.result, DL_FILE_CREATE_FAILED);
}

// Support reads each failed attempt with the server's status or the system's words, and each end; a
// URL's query (reports carry accounts in it) never reaches the log.
TEST_F(Downloader, TheLogTellsEveryAttemptAndEndWithoutQueries) {
    TestFolders folders;
    // Nothing listens on this loopback address, so the first task's request fails.
    const std::wstring closed = FormatText(L"http://127.0.0.2:%d/gen/10", OperatorPort());
    // The account values appear only in the queries; the last check shows that none of them
    // reached the log.
    EXPECT_EQ(Run(recorder_.Task(101, closed + L"?account=kf_acct_1", temp_.Path() + L"a")).result, DL_REQUEST_FAILED);
    EXPECT_EQ(Run(recorder_.Task(102, OperatorUrl(L"/gen/10?fault=status-404&account=kf_acct_2"), temp_.Path() + L"b"))
                  .result,
              DL_BAD_RESPONSE);
    EXPECT_EQ(Run(recorder_.Task(103, OperatorUrl(L"/gen/10?account=kf_acct_3"), temp_.Path() + L"c")).result, DL_OK);

    const std::string log = ReadFileBytes(LogPath());
    // The expected text holds the URL without its query, the result's name and code, and the
    // system error number with its system text.
    const std::string refused =
        "download " + Utf8Of(closed) + ": request failed (-3), system 12029: " + Utf8Of(SystemText(12029));
    for (const std::string& line :
         {"attempt 1 of 1: " + refused + "\r\n", "not fetched: " + refused + " after ",
          "attempt 1 of 1: download " + Utf8Of(OperatorUrl(L"/gen/10")) + ": bad response (-4), HTTP 404\r\n",
          "fetched download " + Utf8Of(OperatorUrl(L"/gen/10")) + ": 10 bytes in "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("kf_acct"), std::string::npos) << log;
}

}  // namespace

namespace {

// A resource's server path keeps the backslash between folder and name; WinINet sends it as "/".
TEST_F(Downloader, ABackslashInAResourcePathReachesTheServerAsASlash) {
    const std::string marker = UniqueMarker();
    DownloadRecorder::Heard heard =
        Run(recorder_.Task(1, OperatorUrl(L"/gen/64\\sub\\a.txt?" + Wide(marker)), temp_.Path() + L"slash.bin"));
    EXPECT_EQ(heard.result, DL_OK);
    const auto requests = ServerRequests(marker);
    ASSERT_EQ(requests.size(), 1u);
    // Every backslash in the path arrives as a slash, and the query still carries its marker.
    EXPECT_EQ(requests[0]["path"].asString(), "/gen/64/sub/a.txt?" + marker);
}

}  // namespace
