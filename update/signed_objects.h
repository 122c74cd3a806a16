// The operator's signatures on what the launcher runs or trusts: the version ini and the upgrader, the
// version files, both manifests and the package. With the operator's key, each such download, once
// finished, waits for its "<object>.sig" and goes on only when the signature holds; without a key
// nothing is asked for.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "base/core/failure.h"
#include "net/download_task.h"

// Finished objects waiting for their signatures, by a number their signature's task carries.
class SignatureWaits {
public:
    int Hold(DownloadTask object);
    // The object waiting under `number`; false when none does.
    bool Take(int number, DownloadTask& object);

private:
    std::mutex lock_;
    int next_ = 0;
    std::map<int, DownloadTask> objects_;
};

// Whether the update's key asks a signature of a download with `tag`.
bool NeedsSignature(int tag);
// Holds the finished `object` and queues its signature's download (tag DT_SIGNATURE).
void AwaitSignature(DownloadTask& object);
// The end of a signature's download: the object it was fetched for, when the signature is the
// operator's. Otherwise false and `failure` says so; a refused object's file is removed.
bool TakeSignedObject(const DownloadTask& signatureTask, int result, DownloadTask& object, Failure& failure);

// Whether `signature` is the operator's over the bytes of a file, read in pieces, or held in memory.
bool FileSignatureHolds(const std::wstring& path, const std::string& signature);
bool SignatureHolds(const std::string& bytes, const std::string& signature);
