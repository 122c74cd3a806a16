// One download request, the events its callback hears and the result codes of an attempt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum DownloadEvent {
    DL_EVENT_STARTED = 1,   // a = 0, b = 0: taken from the queue, before the first attempt
    DL_EVENT_PROGRESS = 2,  // a = content length, b = bytes stored by this chunk
    DL_EVENT_FINISHED = 3,  // a = result of the last attempt; not sent when the worker is stopping
    // a = 0, b = 0: an attempt of a task with `checkBody` received its whole body; a callback result
    // other than 0 refuses it, and the attempt fails with DL_CHECK_FAILED.
    DL_EVENT_RECEIVED = 4,
    // a = 0, b = 0: a to-file attempt is about to write its body at `bodyBytes` (0: from the start), with
    // `contentLength` bytes to come; a callback result other than 0 refuses it before the file is touched,
    // and the task ends with DL_REFUSED, without further attempts.
    DL_EVENT_BODY = 5,
};

enum DownloadResult {
    DL_OK = 0,
    DL_STOPPED = -1,
    DL_CONNECT_FAILED = -2,
    DL_REQUEST_FAILED = -3,
    DL_BAD_RESPONSE = -4,
    DL_FILE_CREATE_FAILED = -5,
    DL_READ_FAILED = -6,
    DL_WRITE_FAILED = -7,
    DL_CHECK_FAILED = -8,  // the body arrived whole, and the task's callback refused it
    DL_REFUSED = -9,       // the task's callback refused to take the body (DL_EVENT_BODY)
};

struct DownloadTask;

// Called on the worker thread that serves the task; `task` is the downloader's own copy and lives only
// for the call. The result is ignored but for DL_EVENT_RECEIVED and DL_EVENT_BODY.
using DownloadCallback = int (*)(DownloadTask* task, int event, int a, int b);

// The most a to-memory body may hold (a task may set less); a longer one fails the attempt with
// DL_WRITE_FAILED.
constexpr size_t kMaxMemoryBody = 256u << 20;

struct DownloadTask {
    int urlCount = 0;               // entries of `urls`; 0: only `url` is used
    std::vector<std::wstring> urls;  // mirrors of one resource, in host-list order
    std::wstring url;                // this attempt's URL
    std::wstring savePath;           // target file, or target folder with a name-from-URL flag
    std::wstring extra;              // the caller's text
    std::optional<std::string> postData;  // present: POST with this body
    int postLength = 0;
    int retries = 0;  // further attempts after the first
    DownloadCallback callback = nullptr;
    void* context = nullptr;
    int tag = 0;
    bool nameFromUrl = false;
    bool uniqueNameFromUrl = false;
    bool deleteOnFailure = true;
    bool toMemory = false;
    size_t memoryLimit = kMaxMemoryBody;  // the most a to-memory body of this task may hold
    // A to-file task whose cut body later attempts continue with a Range request, when the server
    // names the object (ETag or Last-Modified) and it is still the same; a failed task keeps its part.
    bool resumable = false;
    bool checkBody = false;  // the callback hears DL_EVENT_RECEIVED and may refuse the body
    std::string memoryBody;  // the body of a to-memory task; each attempt starts it afresh
    uint64_t bodyBytes = 0;  // the body in place at a progress event: the kept part and what came since
    // What the last attempt met, as the downloader saw it (for the log and the failure reports).
    unsigned long systemError = 0;    // the system's error of the call that failed; 0 when none did
    unsigned long httpStatus = 0;     // the server's status code; 0 before one was read
    unsigned long contentLength = 0;  // the length the server announced
};

// The downloader's own copy of a caller's task: every field but the memory body; the POST body only
// when present with a positive length; `retries` = 5 per mirror when there are mirrors.
DownloadTask CopyForQueue(const DownloadTask& task);
