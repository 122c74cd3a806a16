// One download attempt over WinINet: every handle is closed on every way out.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cwchar>
#include <new>

#include "base/strings.h"
#include "base/unique_handle.h"
#include "net/core/url_parts.h"
#include "net/download_resume.h"
#include "net/http_downloader.h"

namespace {

const DWORD kRangeNotSatisfiable = 416;  // not named by every wininet.h

// Fixed buffers that InternetCrackUrlW fills; the lengths passed in CrackUrl must match these
// array sizes.
struct CrackedUrl {
    wchar_t host[2048] = {};
    wchar_t user[512] = {};
    wchar_t password[512] = {};
    wchar_t path[2048] = {};
    INTERNET_PORT port = 0;
};

bool CrackUrl(const std::wstring& url, CrackedUrl& parts) {
    URL_COMPONENTSW components = {};
    components.dwStructSize = sizeof components;
    components.lpszHostName = parts.host;
    components.dwHostNameLength = 2048;
    components.lpszUserName = parts.user;
    components.dwUserNameLength = 512;
    components.lpszPassword = parts.password;
    components.dwPasswordLength = 512;
    components.lpszUrlPath = parts.path;
    components.dwUrlPathLength = 2048;
    // With buffers and lengths supplied, InternetCrackUrlW copies each part into them; a part
    // longer than its buffer makes the call fail, and the attempt ends as DL_CONNECT_FAILED.
    if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &components)) return false;
    parts.port = components.nPort;
    return true;
}

// HTTP_QUERY_FLAG_NUMBER asks WinINet for the header as a 32-bit number; a missing header makes
// the query fail.
bool QueryNumber(HINTERNET request, DWORD what, DWORD& value) {
    DWORD size = sizeof value;
    return HttpQueryInfoW(request, what | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr) != FALSE;
}

UniqueInternet OpenRequest(HINTERNET connection, const DownloadTask& task, const wchar_t* path) {
    if (!task.postData) {
        // A GET neither reads from nor writes to the cache, so each attempt, including a resumed
        // one, sees the server's current object.
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
        return UniqueInternet(HttpOpenRequestW(connection, L"GET", path, nullptr, nullptr, nullptr, flags, 0));
    }
    UniqueInternet request(HttpOpenRequestW(connection, L"POST", path, nullptr, nullptr, nullptr, 0, 0));
    static const wchar_t header[] = L"Content-Type: application/x-www-form-urlencoded; charset=UTF-8;\r\n";
    // If adding the header fails, the request is dropped and closed through UniqueInternet, and
    // the caller reports DL_REQUEST_FAILED.
    if (request && !HttpAddRequestHeadersW(request.get(), header, static_cast<DWORD>(wcslen(header)),
                                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
        return UniqueInternet();
    return request;
}

// The file name is fixed by the first attempt that gets this far; later attempts reuse the same file.
void ResolveTargetName(DownloadTask& task) {
    if (!task.nameFromUrl && !task.uniqueNameFromUrl) return;
    std::wstring name = NameFromUrl(task.url);
    // With only uniqueNameFromUrl set, the name gets a new GUID text as its prefix, as in
    // "<guid>_name".
    if (!task.nameFromUrl) name = NewGuidText() + L"_" + name;
    task.savePath = JoinSavePath(task.savePath, name);
    // Both flags are cleared so that a retry does not join the name onto the already joined path a
    // second time.
    task.nameFromUrl = task.uniqueNameFromUrl = false;
}

// The target file, from its start or, for a continued body, from `offset` with anything after it cut.
UniqueFile OpenTarget(const std::wstring& path, uint64_t offset) {
    // Others may read the body as it arrives (the package's records are unpacked from it meanwhile).
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                offset ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr));
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    // For a resume, the file is cut at `offset` so that nothing after the kept part remains;
    // OPEN_EXISTING fails if the file is gone, and a failed seek or cut closes the file, so the
    // caller reports DL_FILE_CREATE_FAILED.
    if (file && offset && !(SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) && SetEndOfFile(file.get())))
        file.reset();
    return file;
}

// Ends an attempt with `result`, keeping the system's error of the call that just failed.
int Failed(DownloadTask& task, int result) {
    // This must run right after the failing call, before any other call can change the thread's
    // last error.
    task.systemError = GetLastError();
    return result;
}

// An attempt's request, held by its worker for as long as the attempt runs so that Stop can close it;
// closed when the attempt ends unless Stop has already.
class PublishedRequest {
public:
    // The raw handle is read before the UniqueInternet moves into the worker, so get() keeps
    // answering while the worker owns it.
    PublishedRequest(DownloadWorker& worker, UniqueInternet request) : worker_(worker), handle_(request.get()) {
        worker_.PublishRequest(std::move(request));
    }
    // The withdrawn handle comes back as a temporary that closes it at once; if Stop has already
    // closed it, the slot is empty and nothing is closed twice.
    ~PublishedRequest() { worker_.WithdrawRequest(); }
    PublishedRequest(const PublishedRequest&) = delete;
    PublishedRequest& operator=(const PublishedRequest&) = delete;

    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    DownloadWorker& worker_;
    const HINTERNET handle_;
};

}  // namespace

void DownloadWorker::PublishRequest(UniqueInternet request) {
    // requestLock_ orders Publish, Withdraw and CloseRequestForStop, which may run on different
    // threads.
    std::lock_guard<std::mutex> hold(requestLock_);
    request_ = std::move(request);
}

UniqueInternet DownloadWorker::WithdrawRequest() {
    std::lock_guard<std::mutex> hold(requestLock_);
    return std::move(request_);
}

void DownloadWorker::CloseRequestForStop() {
    std::lock_guard<std::mutex> hold(requestLock_);
    // Closing the request handle cancels a WinINet call pending on it, so the worker leaves its
    // send or read.
    request_.reset();
}

int DownloadWorker::Download(DownloadTask& task) {
    // The previous attempt's diagnostics are cleared so that the log shows only this attempt's
    // status and error.
    task.systemError = task.httpStatus = task.contentLength = 0;
    CrackedUrl parts;
    if (!CrackUrl(task.url, parts)) return Failed(task, DL_CONNECT_FAILED);
    UniqueInternet session(InternetOpenW(L"HTTPDownloader", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return Failed(task, DL_CONNECT_FAILED);
    // Stopping() is checked between the blocking steps, so a stop ends the attempt as DL_STOPPED
    // and not as a failure.
    if (Stopping()) return DL_STOPPED;
    UniqueInternet connection(InternetConnectW(session.get(), parts.host, parts.port, parts.user, parts.password,
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return Failed(task, DL_CONNECT_FAILED);
    if (Stopping()) return DL_STOPPED;
    UniqueInternet opened(OpenRequest(connection.get(), task, parts.path));
    if (!opened) return Failed(task, DL_REQUEST_FAILED);
    // From here the request is published and Stop can close it; every return below withdraws it
    // through the guard's destructor.
    const PublishedRequest request(*this, std::move(opened));
    if (Stopping()) return DL_STOPPED;
    // The kept part is looked up again for each attempt, so a body cut by an earlier attempt
    // continues in this one.
    const KeptBody kept = FindKeptBody(task);
    if (kept.usable && !AskForRest(request.get(), kept)) return Failed(task, DL_REQUEST_FAILED);
    // WinINet only reads the post data; the const_cast matches HttpSendRequestW's non-const
    // parameter.
    void* body = task.postData ? const_cast<char*>(task.postData->data()) : nullptr;
    const DWORD bodyLength = task.postData ? static_cast<DWORD>(task.postLength) : 0;
    if (!HttpSendRequestW(request.get(), nullptr, 0, body, bodyLength)) return Failed(task, DL_REQUEST_FAILED);
    if (Stopping()) return DL_STOPPED;

    DWORD status = 0;
    if (!QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE, status)) return Failed(task, DL_BAD_RESPONSE);
    task.httpStatus = status;
    // The kept part no longer fits the object: the next attempt asks for all of it.
    if (status == kRangeNotSatisfiable) ForgetKeptBody(task);
    if (status >= 400) return DL_BAD_RESPONSE;
    // Without a save path the status alone decides the result, and the body is never read.
    if (task.savePath.empty()) return DL_OK;
    ResolveTargetName(task);
    DWORD contentLength = 0;
    // An answer without Content-Length fails the attempt, because the body loop reads exactly that
    // many bytes.
    if (!QueryNumber(request.get(), HTTP_QUERY_CONTENT_LENGTH, contentLength)) return Failed(task, DL_BAD_RESPONSE);
    task.contentLength = contentLength;
    // A negative offset means a 206 that did not continue the kept body; its record is already
    // dropped, so the next attempt starts over.
    const int64_t offset = BodyOffset(task, request.get(), status, contentLength, kept);
    if (offset < 0) return DL_BAD_RESPONSE;
    if (Stopping()) return DL_STOPPED;
    return ReceiveBody(task, request.get(), contentLength, static_cast<uint64_t>(offset));
}

int DownloadWorker::ReceiveBody(DownloadTask& task, void* request, DWORD contentLength, uint64_t offset) {
    UniqueFile file;
    // bodyBytes counts the kept part as well: an offset of 400 plus 600 bytes read gives 1000.
    task.bodyBytes = offset;
    if (task.toMemory) {
        // A retry starts the body afresh, never after a partial copy.
        task.memoryBody.clear();
        // A memory body is never resumed, so its whole length must fit under the smaller of the
        // task's limit and kMaxMemoryBody.
        if (contentLength > std::min(task.memoryLimit, kMaxMemoryBody)) return DL_WRITE_FAILED;
    } else {
        // A non-zero answer from the callback refuses the body before the file is opened.
        if (task.callback && task.callback(&task, DL_EVENT_BODY, 0, 0) != 0) return DL_REFUSED;
        file = OpenTarget(task.savePath, offset);
        if (!file) return Failed(task, DL_FILE_CREATE_FAILED);
    }
    DWORD remaining = contentLength;
    while (remaining > 0) {
        if (Stopping()) return DL_STOPPED;
        DWORD read = 0;
        // The read never asks for more than remains, so no bytes past the announced length are
        // consumed.
        const DWORD wanted = std::min<DWORD>(sizeof buffer_, remaining);
        if (!InternetReadFile(request, buffer_, wanted, &read)) return Failed(task, DL_READ_FAILED);
        // The connection ended before the announced length arrived.
        if (read == 0) return DL_READ_FAILED;
        read = std::min(read, remaining);
        if (task.toMemory) {
            try {
                task.memoryBody.append(buffer_, read);
            } catch (const std::bad_alloc&) {
                return DL_WRITE_FAILED;
            }
        } else {
            DWORD written = 0;
            if (!WriteFile(file.get(), buffer_, read, &written, nullptr) || written != read)
                return Failed(task, DL_WRITE_FAILED);
        }
        remaining -= read;
        task.bodyBytes += read;
        if (task.callback)
            task.callback(&task, DL_EVENT_PROGRESS, static_cast<int>(offset + contentLength), static_cast<int>(read));
    }
    return DL_OK;
}
