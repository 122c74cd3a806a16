/*
 * Builds DownloadTask records for the update's downloads and hands each to the session host's
 * queue. MirroredTask sets `url` to the bare resource path and `urls` to that path appended to
 * every session host, so DownloadToFile and DownloadToMemory tasks can try each mirror.
 * DownloadToTemp and DownloadUrl take the URL as given, and DownloadToTemp adds explicit mirrors
 * only when some are passed.
 */
#include "update/update_requests.h"

#include "base/core/text.h"
#include "base/folders.h"
#include "update/update_session.h"

namespace {

DownloadTask MirroredTask(int tag, const std::wstring& savePath, const std::wstring& resourcePath) {
    DownloadTask task;
    task.url = resourcePath;
    task.tag = tag;
    task.savePath = savePath;
    task.urls = AppendToEach(Session().hostList, resourcePath);
    // An empty host list yields no mirror URLs and a count of zero.
    task.urlCount = static_cast<int>(task.urls.size());
    return task;
}

void Queue(DownloadTask& task) { Session().host.Queue(task); }

}  // namespace

void DownloadToTemp(const std::wstring& url, int tag, const std::wstring& fileName,
                    const std::vector<std::wstring>& mirrors) {
    DownloadTask task;
    task.url = url;
    task.tag = tag;
    task.savePath = GetTempDir() + fileName;
    // An empty file name leaves savePath as the temp folder itself and sets nameFromUrl.
    task.nameFromUrl = fileName.empty();
    if (!mirrors.empty()) {
        task.urls = mirrors;
        task.urlCount = static_cast<int>(mirrors.size());
    }
    Queue(task);
}

void DownloadUrl(int tag, const std::wstring& url, const std::wstring& savePath, bool nameFromUrl) {
    DownloadTask task;
    task.url = url;
    task.tag = tag;
    task.savePath = savePath;
    task.nameFromUrl = nameFromUrl;
    Queue(task);
}

void DownloadToFile(int tag, const std::wstring& savePath, const std::wstring& resourcePath, bool resumable,
                    const std::wstring& extra) {
    DownloadTask task = MirroredTask(tag, savePath, resourcePath);
    task.extra = extra;
    task.resumable = resumable;
    // The two flags are always opposite, so a resumable task never has deleteOnFailure set.
    task.deleteOnFailure = !resumable;
    Queue(task);
}

void DownloadToMemory(int tag, const std::wstring& savePath, const std::wstring& extra,
                      const std::wstring& resourcePath, bool checkBody) {
    DownloadTask task = MirroredTask(tag, savePath, resourcePath);
    task.extra = extra;
    task.toMemory = true;
    // checkBody is passed through unchanged for the downloader to act on.
    task.checkBody = checkBody;
    Queue(task);
}
