// The tests' view of the reference operator server that ctest starts.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>

// "http://127.0.0.1:<port>" + path, for the server of this test run.
std::wstring OperatorUrl(const std::wstring& path);
// "127.0.0.1:<port>" + path, narrow, as the plain GET takes it.
std::string OperatorHostPath(const std::string& path);
// The port of the server; the test fails at once when no server runs.
int OperatorPort();

// The body of a GET of `url` (empty when it fails).
std::string FetchText(const std::wstring& url);

// Every request the server has logged whose raw path contains `marker`, oldest first.
std::vector<Json::Value> ServerRequests(const std::string& marker);

// Bytes start..start+size of the server's /gen/ pattern.
std::string GeneratedBytes(size_t size);

// A query pair ("id=...") no other request carries, so that a test finds its own requests in the log.
std::string UniqueMarker();

// An nginx serving the reference operator's root on a loopback port of its own, started through the
// operator and stopped with the object; `bytesPerSecond` (0: no limit) slows each of its answers.
class NginxServer {
public:
    explicit NginxServer(int bytesPerSecond = 0);
    ~NginxServer() { Stop(); }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Fast shutdown: answers in flight are cut, as when a mirror goes down.
    void Stop();
    // "127.0.0.1:<port>" + path, narrow.
    std::string HostPath(const std::string& path) const;
    // Its access log's answers whose raw path contains `part`, oldest first, in ServerRequests' shape
    // (path, headers Range and If-Range) plus "status" and "sent" (body bytes sent).
    std::vector<Json::Value> Requests(const std::string& part) const;

private:
    std::wstring Control(const std::wstring& query) const;

    std::string name_;
    int port_ = 0;
    bool running_ = false;
};
