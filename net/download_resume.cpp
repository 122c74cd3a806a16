/*
 * Keeps a partial download resumable across attempts through a small record file beside the
 * target, whose name adds ".kfresume" to the target's. FindKeptBody reads the record and the
 * file's current size before a request, and AskForRest adds the Range and If-Range headers. After
 * the answer, BodyOffset either accepts a 206 that continues at the kept size or writes a fresh
 * record for a whole body, and ForgetKeptBody deletes the record once the kept part can no longer
 * be trusted. Only resumable tasks that save to a file take part.
 */
#include "net/download_resume.h"

#include <wininet.h>

#include "base/unique_handle.h"

namespace {

std::wstring RecordPath(const DownloadTask& task) { return task.savePath + L".kfresume"; }

std::string QueryText(HINTERNET request, DWORD what) {
    char value[512];
    // One byte is held back from the 512; a header longer than the buffer makes the query fail and
    // reads as empty.
    DWORD size = sizeof value - 1;
    // A failure, including a header that is absent, yields an empty string, which ChooseValidator
    // and ContinuesBody both reject.
    if (!HttpQueryInfoA(request, what, value, &size, nullptr)) return std::string();
    return std::string(value, size);
}

bool ReadSmallFile(const std::wstring& path, std::string& text) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char bytes[1024];
    DWORD read = 0;
    // One read of up to 1024 bytes holds a whole record, since IsPlainValue limits it to a number,
    // a blank and at most 256 characters.
    if (!file || !ReadFile(file.get(), bytes, sizeof bytes, &read, nullptr)) return false;
    text.assign(bytes, read);
    return true;
}

bool WriteSmallFile(const std::wstring& path, const std::string& text) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

uint64_t FileBytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A missing target counts as 0 bytes, which CanResume refuses.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

KeptBody FindKeptBody(const DownloadTask& task) {
    KeptBody kept;
    // Memory bodies and tasks without a path are never resumed, and kept stays unusable with 0
    // bytes.
    if (!task.resumable || task.toMemory || task.savePath.empty()) return kept;
    std::string text;
    if (!ReadSmallFile(RecordPath(task), text) || !ParseResumeRecord(text, kept.record)) return kept;
    kept.bytes = FileBytes(task.savePath);
    kept.usable = CanResume(kept.record, kept.bytes);
    return kept;
}

std::string KeptBodyIdentity(const DownloadTask& task) {
    std::string text;
    ResumeRecord record;
    // An absent or damaged record gives an empty string; otherwise the record's raw text is
    // returned.
    if (!task.resumable || !ReadSmallFile(RecordPath(task), text) || !ParseResumeRecord(text, record)) return std::string();
    return text;
}

bool AskForRest(HINTERNET request, const KeptBody& kept) {
    const std::wstring headers = RangeHeaders(kept.record, kept.bytes);
    return HttpAddRequestHeadersW(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                  HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE) != FALSE;
}

int64_t BodyOffset(const DownloadTask& task, HINTERNET request, DWORD status, DWORD contentLength,
                   const KeptBody& kept) {
    const std::string validator =
        ChooseValidator(QueryText(request, HTTP_QUERY_ETAG), QueryText(request, HTTP_QUERY_LAST_MODIFIED));
    if (status == HTTP_STATUS_PARTIAL_CONTENT) {
        // The body must be exactly the rest its Content-Range names, or the file would outgrow the object.
        if (kept.usable && contentLength == kept.record.total - kept.bytes &&
            ContinuesBody(kept.record, kept.bytes, QueryText(request, HTTP_QUERY_CONTENT_RANGE), validator))
            return static_cast<int64_t>(kept.bytes);
        // A 206 that does not fit drops the record and fails the attempt, so the next attempt asks
        // for the whole body.
        ForgetKeptBody(task);
        return -1;
    }
    if (!task.resumable) return 0;
    // A whole body: from here on it is kept for a later attempt, if the server names its object.
    ResumeRecord record;
    record.total = contentLength;
    record.validator = validator;
    // The record is written before the body arrives, so a cut body can still resume; without a
    // validator nothing could check a later resume, and a failed write also removes any old record
    // so that it cannot describe the new body.
    if (validator.empty() || !WriteSmallFile(RecordPath(task), FormatResumeRecord(record))) ForgetKeptBody(task);
    return 0;
}

void ForgetKeptBody(const DownloadTask& task) {
    // Non-resumable tasks never write a record, so there is nothing for them to delete.
    if (task.resumable) DeleteFileW(RecordPath(task).c_str());
}
