/*
 * Makes the queue's copy of a task: the memory body is dropped, and the POST body is cut to the
 * shorter of its text and `postLength`.
 */
#include "net/download_task.h"

#include <algorithm>

DownloadTask CopyForQueue(const DownloadTask& task) {
    DownloadTask copy = task;
    copy.memoryBody = std::string();
    copy.postData.reset();
    if (task.postData && task.postLength > 0) {
        const size_t length = std::min(task.postData->size(), static_cast<size_t>(task.postLength));
        copy.postData = task.postData->substr(0, length);
        copy.postLength = static_cast<int>(length);
    }
    // With mirrors, the caller's retry count is replaced: 2 mirrors give 10 retries.
    if (task.urlCount != 0) copy.retries = task.urlCount * 5;
    return copy;
}
