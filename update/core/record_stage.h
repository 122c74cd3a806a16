// Records inflated ahead of their place. While a package is still arriving, each record is inflated into a
// staging area under a name given by where its data lies in the package, and hashed on its way; once the
// whole package is in, every staged record is checked and moved to its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/failure.h"
#include "update/core/digest_thread.h"
#include "update/core/package_format.h"
#include "update/core/stream_inflate.h"

// A record's content being written; dropped without a commit, it leaves nothing behind.
class RecordOutput : public InflateOutput {
public:
    // Why the last Write was refused.
    virtual Failure WriteFailure() const = 0;
};

// A staged record being written.
class StagedOutput : public RecordOutput {
public:
    // All of the record is written: what holds it is released (on the staging thread, before the next
    // record is opened, which may be written to the same place).
    virtual void Close() = 0;
    // Keeps the complete record with the digest of its content (lower-case hexadecimal); called on the
    // thread that hashed it, in the records' order.
    virtual Failure Commit(const std::string& hexDigest) = 0;
};

// A record and the folder (from the package's table) it lands in.
struct Placement {
    PackageRecord record;
    std::wstring folder;
};

class RecordStage {
public:
    virtual ~RecordStage() = default;
    // The digest of the staged record; false when it is not staged.
    virtual bool Find(const PackageRecord& record, std::string& hexDigest) const = 0;
    // Opens the output for the record (`out` is set when no failure is returned).
    virtual Failure Open(const PackageRecord& record, std::unique_ptr<StagedOutput>& out) = 0;
    // Moves every placement's staged record to its folder below the game folder, a later one over an
    // earlier one at the same place, then makes each of `folders` that is still missing.
    virtual Failure Place(const std::vector<Placement>& placements, const std::vector<std::wstring>& folders) = 0;
};

// Where a record is staged, below the staging folder: a plain file name in "d<folder index>/", so that a
// folder of the game that does not exist yet takes all of its records in one move; any other name as
// "<data offset>".
std::wstring StagedPath(const PackageRecord& record);
// The staged folder of the folder table's entry `folderIndex`, below the staging folder: "d<index>".
std::wstring StagedFolder(int folderIndex);

// The folder indexes whose staged folders may be moved whole, in the order to move them (a folder before
// the folders below it): every record is staged under its own name, and the folder holds records and is
// the only entry of the table landing there (letter case aside), below the top (a text without a final
// separator is a prefix of its records' names, not a folder). Moving one is then the
// same as moving its records one by one, provided nothing is where it lands.
std::vector<int> FoldersToMoveWhole(const std::vector<Placement>& placements, const std::vector<std::wstring>& folders);

// A staged record as a line of the staging folder's index, "<data offset>-<digest>", and back; false for
// any other text.
std::wstring StagedName(uint64_t dataOffset, const std::string& hexDigest);
bool ParseStagedName(const std::wstring& name, uint64_t& dataOffset, std::string& hexDigest);

// Inflates `record` from `source` into `out`, hashing it on the way when `hexDigest` is given. Failures
// read "<name>,<zlib code>" ("解压文件失败"), or are the output's own.
Failure InflateRecord(ByteSource& source, const PackageRecord& record, RecordOutput& out, std::string* hexDigest);

// The failure of a package that does not read: "<package>,-3" ("解压文件失败").
Failure CorruptPackage(const std::wstring& packagePath);

// Inflates, in order, every record of the package in `source` that `stage` does not hold yet; a large
// record is hashed on a second thread, which also commits every record (so `stage` is used from two
// threads). The source is read front to back only, so it may be a body that is still arriving.
Failure StageRecords(ByteSource& source, RecordStage& stage, const std::wstring& packagePath);
