// Records inflated ahead of their place. While a package is still arriving, each record is inflated into a
// staging area under a name given by where its data lies in the package, and hashed on its way; once the
// whole package is in, every staged record is checked and moved to its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/core/failure.h"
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
    // Keeps the complete record with the digest of its content (lower-case hexadecimal).
    virtual Failure Commit(const std::string& hexDigest) = 0;
};

class RecordStage {
public:
    virtual ~RecordStage() = default;
    // The digest of the staged record whose data starts at `dataOffset`; false when none is staged.
    virtual bool Find(uint64_t dataOffset, std::string& hexDigest) const = 0;
    // Opens the output for the record whose data starts at `dataOffset` (`out` is set when no failure is returned).
    virtual Failure Open(uint64_t dataOffset, std::unique_ptr<StagedOutput>& out) = 0;
    // Moves the staged record to `folder` + `name` below the game folder.
    virtual Failure Place(uint64_t dataOffset, const std::wstring& folder, const std::wstring& name) = 0;
};

// A staged record as a line of the staging folder's index, "<data offset>-<digest>", and back; false for
// any other text.
std::wstring StagedName(uint64_t dataOffset, const std::string& hexDigest);
bool ParseStagedName(const std::wstring& name, uint64_t& dataOffset, std::string& hexDigest);

// Inflates `record` from `source` into `out`, hashing it on the way when `hexDigest` is given. Failures
// read "<name>,<zlib code>" ("解压文件失败"), or are the output's own.
Failure InflateRecord(ByteSource& source, const PackageRecord& record, RecordOutput& out, std::string* hexDigest);

// The failure of a package that does not read: "<package>,-3" ("解压文件失败").
Failure CorruptPackage(const std::wstring& packagePath);

// Inflates, in order, every record of the package in `source` that `stage` does not hold yet. The source
// is read front to back only, so it may be a body that is still arriving.
Failure StageRecords(ByteSource& source, RecordStage& stage, const std::wstring& packagePath);
