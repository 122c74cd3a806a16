/*
 * Client side of the operator server that ctest starts. Its port comes from KF_OPERATOR_PORT,
 * plain GETs go through WinINet, and request logs come back as JSON, filtered by a substring of
 * the path. NginxServer drives mirror instances through the operator's /__nginx endpoint and names
 * each one with a UniqueMarker, so its start, stop and log requests reach the same instance.
 */
#include "tests/win/operator_client.h"

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "base/core/text.h"

int OperatorPort() {
    const char* port = std::getenv("KF_OPERATOR_PORT");
    // A missing variable fails the test but still returns port 1, so the callers' requests go on
    // and come back empty.
    if (!port) {
        ADD_FAILURE() << "KF_OPERATOR_PORT is not set: run the tests through ctest";
        return 1;
    }
    return std::atoi(port);
}

std::wstring OperatorUrl(const std::wstring& path) { return FormatText(L"http://127.0.0.1:%d", OperatorPort()) + path; }

std::string OperatorHostPath(const std::string& path) { return "127.0.0.1:" + std::to_string(OperatorPort()) + path; }

std::string FetchText(const std::wstring& url) {
    std::string body;
    HINTERNET session = InternetOpenW(L"kf-tests", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // INTERNET_FLAG_RELOAD fetches from the server even when a cached copy exists, so repeated log
    // reads see new entries.
    HINTERNET request = InternetOpenUrlW(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    char buffer[16384];
    DWORD read = 0;
    while (request && InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) body.append(buffer, read);
    if (request) InternetCloseHandle(request);
    InternetCloseHandle(session);
    return body;
}

namespace {

// The entries of a JSON request log at `url` whose path contains `part`.
std::vector<Json::Value> LoggedRequests(const std::wstring& url, const std::string& part) {
    Json::Value log;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(FetchText(url), log)) << "the server log is not JSON";
    std::vector<Json::Value> matching;
    for (const auto& entry : log)
        if (entry["path"].asString().find(part) != std::string::npos) matching.push_back(entry);
    return matching;
}

}  // namespace

std::vector<Json::Value> ServerRequests(const std::string& marker) { return LoggedRequests(OperatorUrl(L"/__log"), marker); }

// substr(3) drops the "id=" of the marker, leaving e.g. t4321x123456-0 as the instance name; the
// operator answers with the port as text, and atoi gives 0 for anything else, which leaves
// running_ false.
NginxServer::NginxServer(int bytesPerSecond) : name_(UniqueMarker().substr(3)) {
    const std::string port = FetchText(Control(L"start=") + FormatText(L"&rate=%d", bytesPerSecond));
    port_ = std::atoi(port.c_str());
    running_ = port_ > 0;
    EXPECT_TRUE(running_) << "nginx did not start: " << port;
}

void NginxServer::Stop() {
    // Only a running server is sent stop, so the destructor's call after an explicit Stop sends
    // nothing.
    if (running_) {
        EXPECT_EQ(FetchText(Control(L"stop=")), "stopped");
    }
    running_ = false;
}

std::string NginxServer::HostPath(const std::string& path) const { return "127.0.0.1:" + std::to_string(port_) + path; }

std::vector<Json::Value> NginxServer::Requests(const std::string& part) const { return LoggedRequests(Control(L"log="), part); }

std::wstring NginxServer::Control(const std::wstring& query) const {
    return OperatorUrl(L"/__nginx?" + query + std::wstring(name_.begin(), name_.end()));
}

std::string GeneratedBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

std::string UniqueMarker() {
    static std::atomic<int> counter{0};
    // The tick part is taken once per process and the atomic counter rises on each call, so two
    // markers of one process differ in the last number: -0, then -1.
    static const unsigned long long start = GetTickCount64() % 1000000;
    return "id=t" + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(start) + "-" + std::to_string(counter++);
}
