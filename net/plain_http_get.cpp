/*
 * Runs one blocking GET through WinINet, opening an internet handle, then a connection, then a
 * request, each kept in a member so that the destructor or the next call closes it. Every failure
 * leaves through Raise, which stores the system error for LastSystemError and throws an
 * HttpInterfaceError value, so a caller gets either the whole read body or an exception.
 */
#include "net/plain_http_get.h"

#include <windows.h>
#include <wininet.h>

#include <cstring>

#include "base/ansi.h"
#include "base/core/web_url.h"
#include "base/log.h"
#include "net/core/url_parts.h"

PlainHttpGet::~PlainHttpGet() { CloseHandles(); }

void PlainHttpGet::Raise(HttpInterfaceError error, unsigned long systemError) {
    lastError_ = systemError;
    throw error;
}

// Closes the request first, then the connection, then the internet handle, so each is closed
// before the handle it was opened from.
void PlainHttpGet::CloseHandles() {
    for (UniqueInternet* handle : {&request_, &connect_, &internet_}) handle->reset();
}

std::string PlainHttpGet::Get(const std::string& url, const std::string& headers) {
    std::string response;
    lastError_ = 0;
    if (url.empty()) Raise(HTTP_ERROR_EMPTY_URL, 0);
    // The previous call's handles are closed only after the empty-URL check, so a rejected URL
    // leaves them open.
    CloseHandles();
    internet_.reset(InternetOpenW(L"Http-connect", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet_) Raise(HTTP_ERROR_OPEN, GetLastError());

    const PlainUrl parts = SplitPlainUrl(url);
    // Host and path only: the query forwards the pay page with the server and, from pages, accounts.
    std::wstring wideUrl;
    // The wide copy only feeds the log line; the request itself uses the ANSI host and the encoded
    // page.
    FromCodePage(url.data(), url.size(), CP_ACP, 0, wideUrl);
    Log(L"plain GET " + LoggableUrl(wideUrl));

    connect_.reset(InternetConnectA(internet_.get(), parts.host.c_str(), static_cast<INTERNET_PORT>(parts.port),
                                    nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connect_) Raise(HTTP_ERROR_CONNECT, GetLastError());
    const std::string page = EncodeEmbeddedUrl(parts.page);
    request_.reset(HttpOpenRequestA(connect_.get(), "GET", page.c_str(), "HTTP/1.1", nullptr, nullptr,
                                    INTERNET_FLAG_RELOAD, 0));
    if (!request_) Raise(HTTP_ERROR_OPEN, GetLastError());
    if (!HttpSendRequestA(request_.get(), headers.empty() ? nullptr : headers.c_str(),
                          static_cast<DWORD>(headers.size()), nullptr, 0))
        Raise(HTTP_ERROR_SEND, GetLastError());

    char buffer[4096] = {};
    DWORD size = sizeof buffer;
    // At most 4096 bytes of raw headers are read; a longer header block makes the query fail, and
    // the call raises HTTP_ERROR_HEADERS.
    if (!HttpQueryInfoA(request_.get(), HTTP_QUERY_RAW_HEADERS, buffer, &size, nullptr))
        Raise(HTTP_ERROR_HEADERS, GetLastError());
    // The raw headers are NUL-separated lines; the first is the status line.
    if (std::strstr(buffer, "404")) Raise(HTTP_ERROR_NOT_FOUND, 0);

    DWORD read = 0;
    // Reading stops at the end of the body, at a failed read, or once the text reaches
    // kMaxPlainBody. The last chunk may carry the text up to 4095 characters past that limit.
    while (response.size() < kMaxPlainBody && InternetReadFile(request_.get(), buffer, sizeof buffer, &read) &&
           read > 0)
        response.append(buffer, strnlen(buffer, read));
    return response;
}
