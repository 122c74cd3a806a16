/*
 * Formats one timestamped line of the support log and decides when the file must move to its
 * backup before the next line is written.
 */
#include "base/core/log_line.h"

#include <cstdio>

#include "base/core/text.h"

std::string LogLine(const LogStamp& stamp, unsigned long thread, const std::wstring& event) {
    std::wstring text = event.substr(0, kLogEventChars);
    for (wchar_t& c : text)
        if (c < 0x20 || c == 0x7F) c = L' ';
    char head[64];
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%lu] ", stamp.year, stamp.month, stamp.day,
                  stamp.hour, stamp.minute, stamp.second, stamp.millisecond, thread);
    return head + Utf8Of(text) + "\r\n";
}

bool LogNeedsRotation(uint64_t fileBytes, uint64_t lineBytes, uint64_t limit) {
    // Testing fileBytes >= limit first keeps limit - fileBytes from wrapping, and comparing
    // against the room left avoids adding the two sizes.
    return fileBytes > 0 && (fileBytes >= limit || lineBytes > limit - fileBytes);
}
