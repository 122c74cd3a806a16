// The support log: "Ferry.log" beside Ferry.ini, one UTF-8 line per event with the local time and the
// thread. It tells what was fetched from where, each failure with the system's words, and how long the
// steps of an update took. Never login data: no account, password, token, host list of a game-login URL,
// page JSON or cookie; URLs go in through LoggableUrl. Writing never throws, never changes the caller's
// last error, and a log that cannot be written (no data folder, a full disk) is simply not written.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/failure.h"

// One event, from any thread.
void Log(const std::wstring& event) noexcept;

// A failure: its caption and text, and the system's code with the system's words for it.
void LogFailure(const Failure& failure) noexcept;

// "system <code>: <the system's words>" ("system <code>" when it has none); empty for 0.
std::wstring SystemCodeText(unsigned long code);

// The log of this user: the data folder's "Ferry.log", or empty without a data folder.
std::wstring LogPath();

// Writes one event to the log at `path` (serialised with every other writer of this process), first
// moving a file that would pass `limit` to "<path>.1", replacing that backup.
void WriteLogEvent(const std::wstring& path, uint64_t limit, const std::wstring& event) noexcept;
