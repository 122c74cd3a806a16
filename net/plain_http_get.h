// A small synchronous HTTP GET for one text answer (the pay link), on the caller's thread.
#pragma once

#include <string>

#include "base/unique_handle.h"

// Raised by PlainHttpGet::Get; callers must catch it.
enum HttpInterfaceError : int {
    HTTP_ERROR_OPEN = 1,         // no internet handle, or the request could not be created
    HTTP_ERROR_CONNECT = 2,      // no connection to the host
    HTTP_ERROR_SEND = 3,         // sending failed
    HTTP_ERROR_HEADERS = 4,      // the response headers could not be read
    HTTP_ERROR_NOT_FOUND = 5,    // the status line holds "404"
    HTTP_ERROR_EMPTY_URL = 14,
};

// The longest body kept; the rest of a longer answer is not read.
constexpr size_t kMaxPlainBody = 1u << 20;

class PlainHttpGet {
public:
    PlainHttpGet() = default;
    PlainHttpGet(const PlainHttpGet&) = delete;
    PlainHttpGet& operator=(const PlainHttpGet&) = delete;
    ~PlainHttpGet();

    // `url` is "host[:port]/page" in the ANSI code page, without a scheme. The body comes back as text,
    // each chunk cut at its first zero byte. The handles stay open until the next call.
    std::string Get(const std::string& url, const std::string& headers);
    // The system's error behind the last HttpInterfaceError raised; 0 when none was known.
    unsigned long LastSystemError() const { return lastError_; }

private:
    void CloseHandles();
    [[noreturn]] void Raise(HttpInterfaceError error, unsigned long systemError);

    UniqueInternet internet_;
    UniqueInternet connect_;
    UniqueInternet request_;
    unsigned long lastError_ = 0;
};
