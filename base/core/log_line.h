// The support log's lines and its rotation rule, apart from the file system. Pure: no platform headers.
#pragma once

#include <cstdint>
#include <string>

// The largest the log file grows before it moves to its one backup; a log and its backup together stay
// below twice this.
constexpr uint64_t kLogLimitBytes = 256u * 1024u;
// Characters of one event kept; the rest is cut, so one event never fills the file.
constexpr size_t kLogEventChars = 1024;

// The local time of an event, to the millisecond.
struct LogStamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "YYYY-MM-DD hh:mm:ss.mmm [thread] event\r\n" in UTF-8. Line breaks and other control characters in
// the event become blanks, so that one event is one line whatever it quotes.
std::string LogLine(const LogStamp& stamp, unsigned long thread, const std::wstring& event);

// Whether a file of `fileBytes` must move to its backup before `lineBytes` more are written: when they
// would take it past `limit`. An empty file takes any line, so a line is never lost to the rule.
bool LogNeedsRotation(uint64_t fileBytes, uint64_t lineBytes, uint64_t limit);
