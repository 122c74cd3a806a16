// The application's download requests, as the update road and the reports make them: each builds its task
// and queues it with the host, whose callback hears it.
#pragma once

#include <string>
#include <vector>

// To the user's temporary folder + `fileName` (an empty name: the URL's last segment), over the mirrors
// when given.
void DownloadToTemp(const std::wstring& url, int tag, const std::wstring& fileName,
                    const std::vector<std::wstring>& mirrors);
// One URL into a file: `savePath`, or the URL's last segment in the folder `savePath`.
void DownloadUrl(int tag, const std::wstring& url, const std::wstring& savePath, bool nameFromUrl);
// Into a file at `savePath`, from every download host of the update joined with `resourcePath`; a
// resumable download keeps a cut body for the next attempt or start to continue.
void DownloadToFile(int tag, const std::wstring& savePath, const std::wstring& resourcePath, bool resumable = false,
                    const std::wstring& extra = L"");
// Into memory, the same way; `extra` travels with the task. With `checkBody` the update's callback
// checks each body before the downloader accepts it.
void DownloadToMemory(int tag, const std::wstring& savePath, const std::wstring& extra,
                      const std::wstring& resourcePath, bool checkBody = false);
