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

// A record's content, written straight under its staged path (a rename costs more than the write of a
// small file); it counts as staged once its line is in the index, which is written after the file is complete.
class StagedFile : public StagedOutput {
public:
    StagedFile(StagedRecords& records, std::wstring path, const PackageRecord& record)
        : records_(records), path_(std::move(path)), record_(record) {}

    Failure Open() {
        file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return file_ ? Failure() : Result(GetLastError());
    }
    bool Write(const void* bytes, size_t count) override {
        error_ = WriteAll(file_.get(), bytes, count);
        return error_ == 0;
    }
    Failure WriteFailure() const override { return Result(error_); }
    void Close() override { file_.reset(); }
    Failure Commit(const std::string& hexDigest) override { return records_.Add(record_, hexDigest); }

private:
    Failure Result(unsigned long error) const {
        return error == 0 ? Failure() : FailWithCode(path_, 0, kNotCreated, error);
    }

    StagedRecords& records_;
    const std::wstring path_;
    const PackageRecord record_;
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
    // A record already moved to its place has no file here any more.
    ForEachEntry(folder_, [&](const std::wstring& name, unsigned long attributes) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) present_.insert(name);
        else ForEachEntry(folder_ + name, [&](const std::wstring& inner, unsigned long) {
            present_.insert(name + L"/" + inner);
            return true;
        });
        return true;
    });
    // A line cut short by a kill does not parse.
    FileSource index(folder_ + kIndexName);
    std::string text(static_cast<size_t>(index.Size() < kMaxIndexBytes ? index.Size() : 0), '\0');
    if (!text.empty() && !index.ReadAt(0, &text[0], text.size())) text.clear();
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        uint64_t offset = 0;
        std::string digest;
        if (ParseStagedName(std::wstring(text.begin() + at, text.begin() + end), offset, digest)) staged_[offset] = digest;
    }
}

Failure StagedRecords::Add(const PackageRecord& record, const std::string& hexDigest) {
    const std::wstring name = StagedName(record.dataOffset, hexDigest);
    const std::string line = std::string(name.begin(), name.end()) + "\n";
    std::lock_guard<std::mutex> hold(lock_);
    if (!index_)
        index_.reset(CreateFileW((folder_ + kIndexName).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 0, nullptr));
    const unsigned long error = index_ ? WriteAll(index_.get(), line.data(), line.size()) : GetLastError();
    if (error != 0) return FailWithCode(folder_ + kIndexName, 0, kNotCreated, error);
    staged_[record.dataOffset] = hexDigest;
    present_.insert(StagedPath(record));
    return Failure();
}

bool StagedRecords::Find(const PackageRecord& record, std::string& hexDigest) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = staged_.find(record.dataOffset);
    if (found == staged_.end() || !present_.count(StagedPath(record))) return false;
    hexDigest = found->second;
    return true;
}

Failure StagedRecords::Open(const PackageRecord& record, std::unique_ptr<StagedOutput>& out) {
    if (Session().host.ShuttingDown()) return Leaving();
    const std::wstring path = StagedPath(record);
    const size_t slash = path.find(L'/');
    if (slash != std::wstring::npos && made_.insert(path.substr(0, slash)).second)
        CreateDirectoryW((folder_ + path.substr(0, slash)).c_str(), nullptr);
    auto file = std::make_unique<StagedFile>(*this, folder_ + path, record);
    const Failure failure = file->Open();
    if (failure.Failed()) return failure;
    out = std::move(file);
    return Failure();
}

namespace {

bool Missing(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool StagedRecords::MoveFolder(int index, const std::wstring& folder) {
    // `folder` is a normalized text below the top: "a/b/".
    const std::wstring landing = folder.substr(0, folder.size() - 1);
    const std::wstring target = Session().gameDir + landing;
    if (!Missing(target)) return false;
    const size_t parent = landing.find_last_of(L'/');
    CreateDirectories(Session().gameDir + (parent == std::wstring::npos ? L"" : landing.substr(0, parent + 1)));
    // Anything in the way (a scanner holding a staged file open) leaves the records to be moved one by one.
    return MoveFileExW((folder_ + StagedFolder(index)).c_str(), target.c_str(), 0) != FALSE;
}

Failure StagedRecords::PlaceFile(const Placement& placement) {
    // Leaving ends the placing between two files; the next start places them again, since the
    // package's manifests come last.
    if (Session().host.ShuttingDown()) return Leaving();
    const std::wstring staged = folder_ + StagedPath(placement.record);
    const std::wstring target = Session().gameDir + placement.folder + placement.record.name;
    // A folder that does not exist yet is made when its first record's move finds it missing.
    bool moved = MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!moved && GetLastError() == ERROR_PATH_NOT_FOUND && CreateDirectories(Session().gameDir + placement.folder))
        moved = MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!moved) return FailWithCode(target, 0, kNotCreated, GetLastError());
    return Failure();
}

Failure StagedRecords::Place(const std::vector<Placement>& placements, const std::vector<std::wstring>& folders) {
    std::set<int> moved;
    for (int index : FoldersToMoveWhole(placements, folders)) {
        if (Session().host.ShuttingDown()) return Leaving();
        if (MoveFolder(index, folders[static_cast<size_t>(index)])) moved.insert(index);
    }
    for (const auto& placement : placements) {
        if (moved.count(placement.record.folderIndex)) continue;
        const Failure failure = PlaceFile(placement);
        if (failure.Failed()) return failure;
    }
    for (const auto& folder : folders) CreateDirectories(Session().gameDir + folder);
    std::lock_guard<std::mutex> hold(lock_);
    staged_.clear();
    present_.clear();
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
        if (!ended_ && offset + count > available_) {
            wanted_ = offset + count;
            changed_.wait(hold, [&] { return ended_ || offset + count <= available_; });
            wanted_ = 0;
        }
        if (offset + count > available_) return false;
    }
    return file_ && ReadFileAt(file_.get(), offset, out, count);
}

void ArrivingSource::Arrived(uint64_t available) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        available_ = available;
        wake = wanted_ != 0 && available_ >= wanted_;
    }
    // The body arrives in small chunks: the reader wakes only once what it waits for is in.
    if (wake) changed_.notify_all();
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
