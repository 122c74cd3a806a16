// The application's download requests.

#include <windows.h>


#include "app/core/text.h"
#include "app/global_module.h"
#include "app/messages.h"

void CGlobalModule::Queue(DownloadTask& task) {
    if (!downloader) return;
    if (!downloader->Started()) downloader->Start();
    task.callback = downloadCallback;
    task.context = this;
    downloader->AddTask(task);
}

void CGlobalModule::DownloadToTemp(const std::wstring& url, int tag, const std::wstring& fileName,
                                   const std::vector<std::wstring>& mirrors) {
    DownloadTask task;
    task.url = url;
    task.tag = tag;
    task.savePath = tempDir + fileName;
    task.nameFromUrl = fileName.empty();
    if (!mirrors.empty()) {
        task.urls = mirrors;
        task.urlCount = static_cast<int>(mirrors.size());
    }
    Queue(task);
}

DownloadTask CGlobalModule::MirroredTask(int tag, const std::wstring& savePath, const std::wstring& resourcePath) const {
    DownloadTask task;
    task.url = resourcePath;
    task.tag = tag;
    task.savePath = savePath;
    task.urls = AppendToEach(hostList, resourcePath);
    task.urlCount = static_cast<int>(task.urls.size());
    return task;
}

void CGlobalModule::DownloadUrl(int tag, const std::wstring& url, const std::wstring& savePath, bool nameFromUrl) {
    DownloadTask task;
    task.url = url;
    task.tag = tag;
    task.savePath = savePath;
    task.nameFromUrl = nameFromUrl;
    Queue(task);
}

void CGlobalModule::DownloadToFile(int tag, const std::wstring& savePath, const std::wstring& resourcePath) {
    DownloadTask task = MirroredTask(tag, savePath, resourcePath);
    Queue(task);
}

void CGlobalModule::DownloadToMemory(int tag, const std::wstring& savePath, const std::wstring& extra,
                                     const std::wstring& resourcePath) {
    DownloadTask task = MirroredTask(tag, savePath, resourcePath);
    task.extra = extra;
    task.toMemory = true;
    Queue(task);
}
