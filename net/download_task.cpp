#include "net/download_task.h"

#include <algorithm>

DownloadTask CopyForQueue(const DownloadTask& task) {
    DownloadTask copy;
    copy.urlCount = task.urlCount;
    copy.urls = task.urls;
    copy.url = task.url;
    copy.savePath = task.savePath;
    copy.extra = task.extra;
    copy.postLength = task.postLength;
    if (task.postData && task.postLength > 0) {
        const size_t length = std::min(task.postData->size(), static_cast<size_t>(task.postLength));
        copy.postData = task.postData->substr(0, length);
        copy.postLength = static_cast<int>(length);
    }
    copy.retries = task.urlCount != 0 ? task.urlCount * 5 : task.retries;
    copy.callback = task.callback;
    copy.context = task.context;
    copy.tag = task.tag;
    copy.nameFromUrl = task.nameFromUrl;
    copy.uniqueNameFromUrl = task.uniqueNameFromUrl;
    copy.deleteOnFailure = task.deleteOnFailure;
    copy.toMemory = task.toMemory;
    return copy;
}
