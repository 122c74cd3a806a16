// When a cut download may go on from where it stopped: the pure rules, apart from WinINet and the disk.
#pragma once

#include <cstdint>
#include <string>

// What is kept beside a partial body so that a later attempt, on any mirror and after a restart, asks
// only for the rest, and only of the same object.
struct ResumeRecord {
    uint64_t total = 0;      // the whole body's length, as its first answer announced it
    std::string validator;   // that answer's ETag, else its Last-Modified: the object's identity
};

// The record as one line of text, and back; false for anything else (a record of a damaged file).
std::string FormatResumeRecord(const ResumeRecord& record);
bool ParseResumeRecord(const std::string& text, ResumeRecord& record);

// The validator an answer gives for its object: a strong ETag, else Last-Modified, else none (empty).
// A weak ETag ("W/...") cannot vouch for bytes, and If-Range ignores it.
std::string ChooseValidator(const std::string& etag, const std::string& lastModified);

// Whether a partial body of `have` bytes may be resumed under `record`.
bool CanResume(const ResumeRecord& record, uint64_t have);

// The request headers asking for the rest after `have` bytes, if the object is still the same.
std::wstring RangeHeaders(const ResumeRecord& record, uint64_t have);

// Whether a 206 answer with this Content-Range and this validator continues the body exactly at
// `have` up to its recorded end.
bool ContinuesBody(const ResumeRecord& record, uint64_t have, const std::string& contentRange,
                   const std::string& validator);
