// What the downloader tells the support log: each failed attempt and each task's end, with the URL cut
// to its scheme, host and path (report and game-login queries carry accounts).
#pragma once

#include <cstdint>

#include "net/download_task.h"

void LogFailedAttempt(const DownloadTask& task, int attempt, int result);
void LogTaskEnd(const DownloadTask& task, int result, uint64_t milliseconds);
