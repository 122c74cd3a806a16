// libFuzzer target: any bytes as a package, staged and placed as the launcher installs it, then walked
// record by record.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "update/core/package_walk.h"
#include "update/core/record_stage.h"

namespace {

// Accepts and drops every write and reports no failure, so a walk can run to the end without
// touching the disk.
class DiscardFile : public FileOutput {
public:
    bool Write(const void*, size_t) override { return true; }
    Failure WriteFailure() const override { return Failure(); }
    Failure Commit() override { return Failure(); }
};

// Accepts every folder list, file and manifest, and hands each file a DiscardFile as its output.
class Discard : public PackageSink {
public:
    Failure OnFolders(const std::vector<std::wstring>&) override { return Failure(); }
    Failure OnFile(const std::wstring&, const std::wstring&, std::unique_ptr<FileOutput>& out) override {
        out = std::make_unique<DiscardFile>();
        return Failure();
    }
    Failure OnManifest(int, const std::wstring&, const std::string&) override { return Failure(); }
};

// Staged records' digests, their content dropped; placing asks where each record lands and moves nothing.
class DiscardStage : public RecordStage {
public:
    // Returns the digest that an Output committed for this record's data offset. It returns false
    // when nothing was committed there, so a record is seen as staged only after its Commit.
    bool Find(const PackageRecord& record, std::string& hexDigest) const override {
        std::lock_guard<std::mutex> hold(lock_);
        const auto found = staged_.find(record.dataOffset);
        if (found == staged_.end()) return false;
        hexDigest = found->second;
        return true;
    }
    Failure Open(const PackageRecord& record, std::unique_ptr<StagedOutput>& out) override {
        // Called only so that the staged path is computed for fuzzed records; the result is
        // discarded.
        StagedPath(record);
        out = std::make_unique<Output>(*this, record.dataOffset);
        return Failure();
    }
    Failure Place(const std::vector<Placement>& placements, const std::vector<std::wstring>& folders) override {
        // Runs the folder selection on the fuzzed placements, but nothing is moved.
        FoldersToMoveWhole(placements, folders);
        return Failure();
    }

private:
    class Output : public StagedOutput {
    public:
        Output(DiscardStage& stage, uint64_t dataOffset) : stage_(stage), dataOffset_(dataOffset) {}
        bool Write(const void*, size_t) override { return true; }
        Failure WriteFailure() const override { return Failure(); }
        void Close() override {}
        // Stores the digest under the data offset for later Find calls. A second commit for the
        // same offset overwrites the first.
        Failure Commit(const std::string& hexDigest) override {
            std::lock_guard<std::mutex> hold(stage_.lock_);
            stage_.staged_[dataOffset_] = hexDigest;
            return Failure();
        }

    private:
        DiscardStage& stage_;
        const uint64_t dataOffset_;
    };

    // Mutable so that Find, a const method, can lock it. It guards staged_ against Commit calls
    // arriving through Output objects.
    mutable std::mutex lock_;
    std::map<uint64_t, std::string> staged_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    Discard sink;
    DiscardStage stage;
    InflatedSoFar(source, &stage);
    // Placing runs only when staging reported no failure. WalkPackage then walks the same source
    // separately, whatever staging returned.
    if (!StageRecords(source, stage, L"fuzz").Failed()) PlaceStagedRecords(source, sink, stage, L"fuzz");
    WalkPackage(source, sink, L"fuzz");
    return 0;
}
