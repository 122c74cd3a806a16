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
