// The application's side of the downloader: the callback that hears every download it queues.
#pragma once

#include "net/download_task.h"

// Routes a download event by the task's tag.
int OnDownloadEvent(DownloadTask* task, int event, int a, int b);
