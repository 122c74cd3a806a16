#include "net/plain_http_get.h"

#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstring>

#include "net/core/url_parts.h"

PlainHttpGet::~PlainHttpGet() { CloseHandles(); }

void PlainHttpGet::CloseHandles() {
    for (UniqueInternet* handle : {&request_, &connect_, &internet_}) handle->reset();
}

std::string PlainHttpGet::Get(const std::string& url, const std::string& headers) {
    std::string response;
    if (url.empty()) throw HTTP_ERROR_EMPTY_URL;
    CloseHandles();
    internet_.reset(InternetOpenW(L"Http-connect", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet_) throw HTTP_ERROR_OPEN;

    const PlainUrl parts = SplitPlainUrl(url);
    std::printf("lpUrl:%s,\nstrHostName:%s,\nstrPageName:%s,\nport:%d\n", url.c_str(), parts.host.c_str(),
                parts.page.c_str(), parts.port);
    std::fflush(stdout);

    connect_.reset(InternetConnectA(internet_.get(), parts.host.c_str(), static_cast<INTERNET_PORT>(parts.port),
                                    nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connect_) throw HTTP_ERROR_CONNECT;
    const std::string page = EncodeEmbeddedUrl(parts.page);
    request_.reset(HttpOpenRequestA(connect_.get(), "GET", page.c_str(), "HTTP/1.1", nullptr, nullptr,
                                    INTERNET_FLAG_RELOAD, 0));
    if (!request_) throw HTTP_ERROR_OPEN;
    if (!HttpSendRequestA(request_.get(), headers.empty() ? nullptr : headers.c_str(),
                          static_cast<DWORD>(headers.size()), nullptr, 0))
        throw HTTP_ERROR_SEND;

    char buffer[4096] = {};
    DWORD size = sizeof buffer;
    if (!HttpQueryInfoA(request_.get(), HTTP_QUERY_RAW_HEADERS, buffer, &size, nullptr)) throw HTTP_ERROR_HEADERS;
    // The raw headers are NUL-separated lines; the first is the status line.
    if (std::strstr(buffer, "404")) throw HTTP_ERROR_NOT_FOUND;

    DWORD read = 0;
    while (response.size() < kMaxPlainBody && InternetReadFile(request_.get(), buffer, sizeof buffer, &read) &&
           read > 0)
        response.append(buffer, strnlen(buffer, read));
    return response;
}
