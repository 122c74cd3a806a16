/*
 * Builds the support-log lines for downloads. TagName and ResultName turn a task's tag and a
 * result code into words, and Outcome joins them with the URL passed through LoggableUrl and, when
 * they are set, the HTTP status and the system error. LogFailedAttempt puts the attempt's position
 * in front, and LogTaskEnd logs either the failure with its duration or the number of bytes
 * fetched.
 */
#include "net/download_log.h"

#include "base/core/text.h"
#include "base/core/web_url.h"
#include "base/log.h"
#include "net/download_tags.h"

namespace {

// An unknown tag falls back to "download", so a new tag still logs.
const wchar_t* TagName(int tag) {
    switch (tag) {
        case DT_VERSION_INI:
            return L"version ini";
        case DT_UPGRADER:
            return L"upgrader";
        case DT_INSTALL_REPORT:
            return L"install report";
        case DT_UNINSTALL_REPORT:
            return L"uninstall report";
        case DT_ACTIVE_REPORT:
            return L"active report";
        case DT_THIRD_INSTALL_REPORT:
            return L"social-account report";
        case DT_VER_JS:
            return L"ver.js";
        case DT_BETA_VER:
            return L"betaVer.txt";
        case DT_MINIVER_INI:
            return L"miniver ini";
        case DT_MANIFEST:
            return L"main manifest";
        case DT_MANIFEST_SPECIAL:
            return L"special manifest";
        case DT_FILE:
            return L"file";
        case DT_FILE_SPECIAL:
            return L"special file";
        case DT_PACKAGE:
            return L"package";
        case DT_SIGNATURE:
            return L"signature";
        default:
            return L"download";
    }
}

// An unknown code reads "failed", and Outcome still prints the number itself.
const wchar_t* ResultName(int result) {
    switch (result) {
        case DL_OK:
            return L"ok";
        case DL_STOPPED:
            return L"stopped";
        case DL_CONNECT_FAILED:
            return L"no connection";
        case DL_REQUEST_FAILED:
            return L"request failed";
        case DL_BAD_RESPONSE:
            return L"bad response";
        case DL_FILE_CREATE_FAILED:
            return L"file not created";
        case DL_READ_FAILED:
            return L"read failed";
        case DL_WRITE_FAILED:
            return L"write failed";
        case DL_CHECK_FAILED:
            return L"refused by its check";
        case DL_REFUSED:
            return L"refused before its body";
        default:
            return L"failed";
    }
}

// "<tag> <url>: <result> (<code>)", with the server's status and the system's error when there are.
std::wstring Outcome(const DownloadTask& task, int result) {
    std::wstring text =
        FormatText(L"%ls %ls: %ls (%d)", TagName(task.tag), LoggableUrl(task.url).c_str(), ResultName(result), result);
    // Zero means not set: Download clears both before each attempt, so a connection failure shows
    // no HTTP part.
    if (task.httpStatus != 0) text += FormatText(L", HTTP %lu", task.httpStatus);
    if (task.systemError != 0) text += L", " + SystemCodeText(task.systemError);
    return text;
}

}  // namespace

void LogFailedAttempt(const DownloadTask& task, int attempt, int result) {
    // The attempt is zero-based and retries counts the extra tries, so attempt 1 with 2 retries
    // reads "attempt 2 of 3".
    Log(FormatText(L"attempt %d of %d: ", attempt + 1, task.retries + 1) + Outcome(task, result));
}

void LogTaskEnd(const DownloadTask& task, int result, uint64_t milliseconds) {
    const std::wstring took = std::to_wstring(milliseconds) + L" ms";
    // A void function may return a void expression, so this line logs the failure and ends the
    // call.
    if (result != DL_OK) return Log(L"not fetched: " + Outcome(task, result) + L" after " + took);
    // A file download reports the announced Content-Length, which for a resumed body is only the
    // rest and not the whole file.
    const uint64_t bytes = task.toMemory ? task.memoryBody.size() : task.contentLength;
    Log(L"fetched " + std::wstring(TagName(task.tag)) + L" " + LoggableUrl(task.url) + L": " + std::to_wstring(bytes) +
        L" bytes in " + took);
}
