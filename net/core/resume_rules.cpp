/*
 * Turns a resume record into one line of text and back, picks the validator that identifies an
 * object, and decides whether a kept partial body may go on. CanResume and RangeHeaders build the
 * request for the rest, and ContinuesBody then checks that a 206 answer fits it exactly. Every
 * value that reaches a header or a record passes IsPlainValue, so headers and records stay
 * single-line ASCII.
 */
#include "net/core/resume_rules.h"


namespace {

// A header value we keep: printable ASCII without line breaks, so a record stays one line.
bool IsPlainValue(const std::string& value) {
    // An empty value never passes, so a record without a validator can never be resumed.
    if (value.empty() || value.size() > 256) return false;
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Decimal digits only, no sign, no overflow.
bool ParseNumber(const std::string& text, uint64_t& value) {
    // Nineteen digits are at most 9,999,999,999,999,999,999, which is below 2^64 (about 1.8e19),
    // so the sum cannot wrap.
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

}  // namespace

std::string FormatResumeRecord(const ResumeRecord& record) {
    return std::to_string(record.total) + " " + record.validator;
}

bool ParseResumeRecord(const std::string& text, ResumeRecord& record) {
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return false;
    ResumeRecord read;
    // The validator is everything after the first blank, so a validator with blanks of its own,
    // such as a Last-Modified date, reads back whole.
    read.validator = text.substr(blank + 1);
    if (!ParseNumber(text.substr(0, blank), read.total) || !IsPlainValue(read.validator)) return false;
    // `record` is written only on success, so a damaged line leaves the caller's record untouched.
    record = read;
    return true;
}

std::string ChooseValidator(const std::string& etag, const std::string& lastModified) {
    // compare(0, 2, ...) on a shorter string compares only what is there, so a one-character ETag
    // is not taken for a weak one.
    if (IsPlainValue(etag) && etag.compare(0, 2, "W/") != 0) return etag;
    return IsPlainValue(lastModified) ? lastModified : std::string();
}

bool CanResume(const ResumeRecord& record, uint64_t have) {
    // have == total leaves nothing to ask for, and have == 0 is a fresh start; for example, total
    // 1000 with 400 bytes kept may resume.
    return IsPlainValue(record.validator) && have > 0 && have < record.total;
}

std::wstring RangeHeaders(const ResumeRecord& record, uint64_t have) {
    const std::string text = "Range: bytes=" + std::to_string(have) + "-\r\nIf-Range: " + record.validator + "\r\n";
    return std::wstring(text.begin(), text.end());  // ASCII only (IsPlainValue)
}

bool ContinuesBody(const ResumeRecord& record, uint64_t have, const std::string& contentRange,
                   const std::string& validator) {
    // "bytes <first>-<last>/<total>"
    const std::string prefix = "bytes ";
    if (contentRange.compare(0, prefix.size(), prefix) != 0 || validator != record.validator) return false;
    const size_t dash = contentRange.find('-', prefix.size());
    const size_t slash = contentRange.find('/', prefix.size());
    // The dash must come before the slash, or the first number would be read from the wrong span.
    if (dash == std::string::npos || slash == std::string::npos || dash > slash) return false;
    uint64_t first = 0, last = 0, total = 0;
    // Example: total 1000 with 400 kept needs "bytes 400-999/1000"; last + 1 == total requires the
    // rest to run to the object's end.
    return ParseNumber(contentRange.substr(prefix.size(), dash - prefix.size()), first) &&
           ParseNumber(contentRange.substr(dash + 1, slash - dash - 1), last) &&
           ParseNumber(contentRange.substr(slash + 1), total) && first == have && total == record.total &&
           last + 1 == total;
}
