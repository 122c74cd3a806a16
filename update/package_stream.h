// The package unpacked while it downloads: a thread of its own stages each record as its bytes arrive,
// so that fetching and inflating overlap; the staged records are moved to their places once the whole
// package is in. The staging folder outlives a cut download and a restart only while the package's
// resume record names the same object as when its records were staged.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_handle.h"
#include "update/core/package_format.h"
#include "update/core/record_stage.h"

// Where the records of the package at `packagePath` are staged ("<package>.staged/").
std::wstring StagingFolderOf(const std::wstring& packagePath);

// The records staged in a staging folder, as its index and files show when it is made and as staged since.
// Placing moves a staged folder whole to where nothing is yet, and any other record's file on its own;
// failures read "<path>,0" ("创建文件失败,检查是否游戏运行中"), and
// leaving the launcher stops staging and placing between two records.
class StagedRecords : public RecordStage {
public:
    explicit StagedRecords(std::wstring folder);

    bool Find(const PackageRecord& record, std::string& hexDigest) const override;
    Failure Open(const PackageRecord& record, std::unique_ptr<StagedOutput>& out) override;
    Failure Place(const std::vector<Placement>& placements, const std::vector<std::wstring>& folders) override;
    // Keeps the record's complete file as staged: a line "<offset>-<digest>" in the index.
    Failure Add(const PackageRecord& record, const std::string& hexDigest);

private:
    // Moves the staged folder of the folder table's entry `index` to `folder` below the game folder when
    // nothing is there yet; false when it stays.
    bool MoveFolder(int index, const std::wstring& folder);
    Failure PlaceFile(const Placement& placement);

    const std::wstring folder_;
    mutable std::mutex lock_;  // records are committed on the thread that hashed them
    std::map<uint64_t, std::string> staged_;  // digests by data offset, as the index lists them
    std::set<std::wstring> present_;         // the staged paths that have a file
    std::set<std::wstring> made_;            // the staged folders made by this instance
    UniqueFile index_;
};

// The package body as far as it has arrived: a read past that waits for more bytes, and fails once the
// body stops growing.
class ArrivingSource : public ByteSource {
public:
    ArrivingSource(const std::wstring& path, uint64_t available, uint64_t total);
    uint64_t Size() const override { return total_; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override;

    void Arrived(uint64_t available);
    // No more bytes come: with `whole`, the body is complete and reads go on to its end; else they fail now.
    void End(bool whole);

private:
    UniqueFile file_;
    const uint64_t total_;
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t available_;
    uint64_t wanted_ = 0;  // where a waiting read ends; 0 when none waits
    bool ended_ = false;
};

class PackageStream {
public:
    explicit PackageStream(std::wstring packagePath);
    ~PackageStream();
    PackageStream(const PackageStream&) = delete;
    PackageStream& operator=(const PackageStream&) = delete;

    // Whether the staged records were staged from the bytes of the object `identity` names (the resume
    // record of the package's kept body; empty: none, which holds nothing).
    bool Holds(const std::string& identity) const;
    // Drops every staged record: those to come are staged from the object `identity` names.
    void Restage(const std::string& identity);
    // The attempt writes the body from `offset` on, `total` bytes in all: a thread stages what comes.
    void Start(uint64_t offset, uint64_t total);
    void Arrived(uint64_t bodyBytes);
    // The download has ended: a whole body is staged to its end, anything else stops the thread.
    void End(bool whole);

    const std::wstring& PackagePath() const { return packagePath_; }
    const std::wstring& StagingFolder() const { return folder_; }

private:
    void Stage(ArrivingSource& source);

    const std::wstring packagePath_;
    const std::wstring folder_;
    std::unique_ptr<ArrivingSource> source_;
    std::thread thread_;
};
