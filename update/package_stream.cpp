#include "update/package_stream.h"

#include <functional>
#include <system_error>
#include <utility>

#include "base/folders.h"
#include "base/log.h"
#include "update/core/record_stage.h"
#include "update/file_io.h"
#include "update/update_session.h"

namespace {

const wchar_t kStampName[] = L"stamp";
const wchar_t kNotCreated[] = L"创建文件失败,检查是否游戏运行中";

Failure Leaving() { return Fail(L"unpacking stopped: the launcher is leaving", L""); }

// A record's content, written under "<offset>.kftmp" and kept as "<offset>-<digest>".
class StagedFile : public StagedOutput {
public:
    StagedFile(StagedRecords& records, const std::wstring& folder, uint64_t dataOffset)
        : records_(records), folder_(folder), dataOffset_(dataOffset), writer_(folder + std::to_wstring(dataOffset)) {}

    Failure Open() { return Result(writer_.Open()); }
    bool Write(const void* bytes, size_t count) override { return writer_.Write(bytes, count); }
    Failure WriteFailure() const override { return Result(writer_.Error()); }
    Failure Commit(const std::string& hexDigest) override {
        writer_.SetTarget(folder_ + StagedName(dataOffset_, hexDigest));
        const Failure failure = Result(writer_.Commit());
        if (!failure.Failed()) records_.Add(dataOffset_, hexDigest);
        return failure;
    }

private:
    Failure Result(unsigned long error) const {
        return error == 0 ? Failure() : FailWithCode(folder_ + std::to_wstring(dataOffset_), 0, kNotCreated, error);
    }

    StagedRecords& records_;
    const std::wstring folder_;
    const uint64_t dataOffset_;
    AtomicFileWriter writer_;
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
    ForEachEntry(folder_, [&](const std::wstring& name, unsigned long attributes) {
        uint64_t offset = 0;
        std::string digest;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && ParseStagedName(name, offset, digest)) staged_[offset] = digest;
        return true;
    });
}

bool StagedRecords::Find(uint64_t dataOffset, std::string& hexDigest) const {
    const auto found = staged_.find(dataOffset);
    if (found == staged_.end()) return false;
    hexDigest = found->second;
    return true;
}

Failure StagedRecords::Open(uint64_t dataOffset, std::unique_ptr<StagedOutput>& out) {
    if (Session().host.ShuttingDown()) return Leaving();
    auto file = std::make_unique<StagedFile>(*this, folder_, dataOffset);
    const Failure failure = file->Open();
    if (failure.Failed()) return failure;
    out = std::move(file);
    return Failure();
}

Failure StagedRecords::Place(uint64_t dataOffset, const std::wstring& folder, const std::wstring& name) {
    // Leaving ends the placing between two files; the next start places them again, since the
    // package's manifests come last.
    if (Session().host.ShuttingDown()) return Leaving();
    const std::wstring directory = Session().gameDir + folder;
    CreateDirectories(directory);
    const std::wstring staged = folder_ + StagedName(dataOffset, staged_.at(dataOffset));
    if (MoveFileExW(staged.c_str(), (directory + name).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        staged_.erase(dataOffset);
        return Failure();
    }
    return FailWithCode(directory + name, 0, kNotCreated, GetLastError());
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
