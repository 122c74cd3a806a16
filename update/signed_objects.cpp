/*
 * Holds a finished download until its detached signature arrives, then checks that signature
 * against the operator's key, and either hands the object back or refuses it. AwaitSignature parks
 * the task in SignatureWaits under a fresh number and queues a DT_SIGNATURE download whose `extra`
 * carries that number as text. When that download ends, TakeSignedObject takes the parked task
 * back by its number and verifies the digest of its file or memory body. A file's digest comes
 * from SourceDigest as hex; a memory body's comes from Sha256Digest.
 */
#include "update/signed_objects.h"

#include <windows.h>

#include <cwchar>

#include "base/core/text.h"
#include "base/log.h"
#include "net/download_tags.h"
#include "update/core/content_digest.h"
#include "update/core/sha256.h"
#include "update/core/signature.h"
#include "update/file_io.h"
#include "update/update_session.h"

namespace {

// Caps the signature body held in memory. VerifyDigest still demands exactly kSignatureBytes.
constexpr size_t kSignatureBodyMax = 4096;

bool HoldsFor(const std::string& digest, const std::string& signature) {
    // An empty digest is refused before verifying. The operator key is stored as hex and decoded
    // on each call, and a decoded key of the wrong size or form makes VerifyDigest false.
    return !digest.empty() && VerifyDigest(BytesOfHex(Session().config.operatorKey), digest, signature);
}

// What the player is told when an object's signature is missing or not the operator's.
Failure SignatureFailure(const DownloadTask& object) {
    const std::wstring path = FormatText(L"%ls,签名校验失败", object.savePath.c_str());
    switch (object.tag) {
    case DT_UPGRADER: return Fail(L"升级程序签名校验失败，请稍后重试！", L"升级提醒");
    case DT_VER_JS: return Fail(L"JS版本信息签名校验失败", L"Error");
    case DT_BETA_VER: return Fail(L"版本文本信息签名校验失败", L"Error");
    case DT_MINIVER_INI: return Fail(L"版本信息签名校验失败", L"Error");
    case DT_MANIFEST: return Fail(L"Manifest文件签名校验失败", L"Error");
    case DT_MANIFEST_SPECIAL: return Fail(L"ManifestSpecial文件签名校验失败", L"Error");
    case DT_PACKAGE: return Fail(path, L"下载Package文件失败");
    // Tags with no message of their own, such as DT_VERSION_INI, land here with an empty caption.
    default: return Fail(L"no version check: " + path, L"");
    }
}

}  // namespace

int SignatureWaits::Hold(DownloadTask object) {
    std::lock_guard<std::mutex> hold(lock_);
    // Numbers start at 1 and grow by one with each hold. The increment happens under the lock, so
    // concurrent holds get distinct numbers.
    objects_.emplace(++next_, std::move(object));
    return next_;
}

bool SignatureWaits::Take(int number, DownloadTask& object) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = objects_.find(number);
    if (found == objects_.end()) return false;
    // Taking removes the entry, so a second event carrying the same number finds nothing and
    // returns false.
    object = std::move(found->second);
    objects_.erase(found);
    return true;
}

bool NeedsSignature(int tag) {
    // Without an operator key, no download waits for a signature.
    if (Session().config.operatorKey.empty()) return false;
    switch (tag) {
    case DT_VERSION_INI:
    case DT_UPGRADER:
    case DT_VER_JS:
    case DT_BETA_VER:
    case DT_MINIVER_INI:
    case DT_MANIFEST:
    case DT_MANIFEST_SPECIAL:
    case DT_PACKAGE: return true;
    default: return false;
    }
}

void AwaitSignature(DownloadTask& object) {
    DownloadTask signature;
    signature.tag = DT_SIGNATURE;
    signature.toMemory = true;
    signature.memoryLimit = kSignatureBodyMax;  // a signature is 64 bytes: a mirror cannot make it more
    // Never written: a download without a target reads no body.
    signature.savePath = object.savePath + L".sig";
    signature.deleteOnFailure = false;
    // Each mirror URL maps to its own signature URL, so the signature is tried on the same hosts
    // in the same order.
    signature.url = SignatureUrl(object.url);
    for (const std::wstring& url : object.urls) signature.urls.push_back(SignatureUrl(url));
    signature.urlCount = object.urlCount;
    // The object is moved into the waits, leaving the caller's task moved-from. Its number, as
    // decimal text in `extra`, is the only link back.
    signature.extra = std::to_wstring(Session().signatureWaits.Hold(std::move(object)));
    Session().host.Queue(signature);
}

bool TakeSignedObject(const DownloadTask& signatureTask, int result, DownloadTask& object, Failure& failure) {
    // wcstol gives 0 for text that is not a number. No hold ever uses 0, so such a task finds
    // nothing.
    if (!Session().signatureWaits.Take(static_cast<int>(std::wcstol(signatureTask.extra.c_str(), nullptr, 10)), object))
        return false;
    const std::string& signature = signatureTask.memoryBody;
    const ULONGLONG started = GetTickCount64();
    // A signature download that did not finish with DL_OK refuses the object just as a wrong
    // signature does.
    if (result == DL_OK && (object.toMemory ? SignatureHolds(object.memoryBody, signature)
                                            : FileSignatureHolds(object.savePath, signature))) {
        Log(FormatText(L"signature: %ls holds, checked in %llu ms", object.savePath.c_str(), GetTickCount64() - started));
        return true;
    }
    // Nothing refused is run or read later: a kept file would be taken for this object.
    if (!object.toMemory) DeleteFileW(object.savePath.c_str());
    failure = SignatureFailure(object);
    Log(FormatText(L"signature: %ls refused (%ls)", object.savePath.c_str(),
                   result == DL_OK ? L"not the operator's" : L"not fetched"));
    return false;
}

bool FileSignatureHolds(const std::wstring& path, const std::string& signature) {
    FileSource source(path);
    // A file that cannot be opened fails the check.
    return source.IsOpen() && HoldsFor(BytesOfHex(SourceDigest(source)), signature);
}

bool SignatureHolds(const std::string& bytes, const std::string& signature) {
    return HoldsFor(Sha256Digest(bytes), signature);
}
