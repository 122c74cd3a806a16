#include "update/package_stream.h"

#include <functional>
#include <set>
#include <system_error>
#include <utility>

#include "base/folders.h"
#include "base/log.h"
#include "update/core/record_stage.h"
#include "update/file_io.h"
#include "update/update_session.h"

namespace {

const wchar_t kStampName[] = L"stamp";
const wchar_t kIndexName[] = L"index";
const uint64_t kMaxIndexBytes = 16u << 20;
const wchar_t kNotCreated[] = L"创建文件失败,检查是否游戏运行中";

Failure Leaving() { return Fail(L"unpacking stopped: the launcher is leaving", L""); }

// A record's content, written straight under "<offset>" (a rename costs more than the write of a small
// file); it counts as staged once its line is in the index, which is written after the file is complete.
class StagedFile : public StagedOutput {
public:
    StagedFile(StagedRecords& records, std::wstring path, uint64_t dataOffset)
        : records_(records), path_(std::move(path)), dataOffset_(dataOffset) {}

    Failure Open() {
        file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return file_ ? Failure() : Result(GetLastError());
    }
    bool Write(const void* bytes, size_t count) override {
        error_ = WriteAll(file_.get(), bytes, count);
        return error_ == 0;
    }
    Failure WriteFailure() const override { return Result(error_); }
    Failure Commit(const std::string& hexDigest) override {
        file_.reset();
        return records_.Add(dataOffset_, hexDigest);
    }

private:
    Failure Result(unsigned long error) const {
        return error == 0 ? Failure() : FailWithCode(path_, 0, kNotCreated, error);
    }

    StagedRecords& records_;
    const std::wstring path_;
    const uint64_t dataOffset_;
    UniqueFile file_;
    unsigned long error_ = 0;
};

std::string ReadStamp(const std::wstring& path) {
    FileSource file(path);
    std::string text(static_cast<size_t>(file.Size() < 4096 ? file.Size() : 0), '\0');
    if (text.empty() || !file.ReadAt(0, &text[0], text.size())) return std::string();
    return text;
}

}  // namespace

std::wstring StagingFolderOf(const std::wstring& packagePath) { return packagePath + L".staged/"; }

StagedRecords::StagedRecords(std::wstring folder) : folder_(std::move(folder)) {
    std::set<std::wstring> files;
    ForEachEntry(folder_, [&](const std::wstring& name, unsigned long) {
        files.insert(name);
        return true;
    });
    // A line cut short by a kill does not parse; a record already moved to its place has no file.
    FileSource index(folder_ + kIndexName);
    std::string text(static_cast<size_t>(index.Size() < kMaxIndexBytes ? index.Size() : 0), '\0');
    if (!text.empty() && !index.ReadAt(0, &text[0], text.size())) text.clear();
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        uint64_t offset = 0;
        std::string digest;
        if (ParseStagedName(std::wstring(text.begin() + at, text.begin() + end), offset, digest) &&
            files.count(std::to_wstring(offset)))
            staged_[offset] = digest;
    }
}

Failure StagedRecords::Add(uint64_t dataOffset, const std::string& hexDigest) {
    const std::wstring name = StagedName(dataOffset, hexDigest);
    const std::string line = std::string(name.begin(), name.end()) + "\n";
    if (!index_)
        index_.reset(CreateFileW((folder_ + kIndexName).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 0, nullptr));
    const unsigned long error = index_ ? WriteAll(index_.get(), line.data(), line.size()) : GetLastError();
    if (error != 0) return FailWithCode(folder_ + kIndexName, 0, kNotCreated, error);
    staged_[dataOffset] = hexDigest;
    return Failure();
}

bool StagedRecords::Find(uint64_t dataOffset, std::string& hexDigest) const {
    const auto found = staged_.find(dataOffset);
    if (found == staged_.end()) return false;
    hexDigest = found->second;
    return true;
}

Failure StagedRecords::Open(uint64_t dataOffset, std::unique_ptr<StagedOutput>& out) {
    if (Session().host.ShuttingDown()) return Leaving();
    auto file = std::make_unique<StagedFile>(*this, folder_ + std::to_wstring(dataOffset), dataOffset);
    const Failure failure = file->Open();
    if (failure.Failed()) return failure;
    out = std::move(file);
    return Failure();
}

Failure StagedRecords::Place(uint64_t dataOffset, const std::wstring& folder, const std::wstring& name) {
    // Leaving ends the placing between two files; the next start places them again, since the
    // package's manifests come last.
    if (Session().host.ShuttingDown()) return Leaving();
    const std::wstring staged = folder_ + std::to_wstring(dataOffset), target = Session().gameDir + folder + name;
    // The folders were made from the folder table; one removed since is made again.
    bool moved = MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!moved && GetLastError() == ERROR_PATH_NOT_FOUND && CreateDirectories(Session().gameDir + folder))
        moved = MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!moved) return FailWithCode(target, 0, kNotCreated, GetLastError());
    staged_.erase(dataOffset);
    return Failure();
}

ArrivingSource::ArrivingSource(const std::wstring& path, uint64_t available, uint64_t total)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr)),
      total_(total),
      available_(available) {}

bool ArrivingSource::ReadAt(uint64_t offset, void* out, size_t count) {
    if (offset > total_ || count > total_ - offset) return false;
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return ended_ || offset + count <= available_; });
        if (offset + count > available_) return false;
    }
    return file_ && ReadFileAt(file_.get(), offset, out, count);
}

void ArrivingSource::Arrived(uint64_t available) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        available_ = available;
    }
    changed_.notify_all();
}

void ArrivingSource::End(bool whole) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        if (whole) available_ = total_;
    }
    changed_.notify_all();
}

PackageStream::PackageStream(std::wstring packagePath)
    : packagePath_(std::move(packagePath)), folder_(StagingFolderOf(packagePath_)) {}

PackageStream::~PackageStream() { End(false); }

bool PackageStream::Holds(const std::string& identity) const {
    return !identity.empty() && ReadStamp(folder_ + kStampName) == identity;
}

void PackageStream::Restage(const std::string& identity) {
    End(false);
    // Records staged from another object's bytes, or from bytes nothing names, are never trusted again.
    DeleteDirectoryTree(folder_.substr(0, folder_.size() - 1));
    CreateDirectories(folder_);
    if (!identity.empty()) WriteFileAtomically(folder_ + kStampName, identity.data(), identity.size());
}

void PackageStream::Start(uint64_t offset, uint64_t total) {
    End(false);
    source_ = std::make_unique<ArrivingSource>(packagePath_, offset, total);
    try {
        thread_ = std::thread(&PackageStream::Stage, this, std::ref(*source_));
    } catch (const std::exception&) {
        Log(L"update: no thread to unpack the package while it arrives; it is unpacked once in");
    }
}

void PackageStream::Stage(ArrivingSource& source) {
    // What this thread cannot stage (a record cut short by a failed attempt, a corrupt one, a full
    // volume) is staged again, or reported, once the whole package is in.
    try {
        StagedRecords stage(folder_);
        StageRecords(source, stage, packagePath_);
    } catch (...) {
    }
}

void PackageStream::Arrived(uint64_t bodyBytes) {
    if (source_) source_->Arrived(bodyBytes);
}

void PackageStream::End(bool whole) {
    if (source_) source_->End(whole);
    if (thread_.joinable()) thread_.join();
    source_.reset();
}
