// Unpacking a package in the launcher's order, with the file system left to the caller: the folder
// table, then every file record, then the two manifest blobs. Stops at the first failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/core/failure.h"
#include "update/core/content_digest.h"
#include "update/core/package_format.h"
#include "update/core/record_stage.h"
#include "update/core/stream_inflate.h"

// A file the sink is writing, fed in pieces as its record inflates; dropped without Commit, it leaves
// nothing behind.
class FileOutput : public RecordOutput {
public:
    // Puts the complete file in place.
    virtual Failure Commit() = 0;
};

class PackageSink {
public:
    virtual ~PackageSink() = default;
    // Each returns the failure that stops the walk, or none.
    virtual Failure OnFolders(const std::vector<std::wstring>& folders) = 0;
    // Opens the output for one record's content (`out` is set when no failure is returned). A sink that
    // only takes staged records (PlaceFiles) is never asked.
    virtual Failure OnFile(const std::wstring& folder, const std::wstring& name, std::unique_ptr<FileOutput>& out) {
        (void)folder, (void)name, (void)out;
        return Fail(L"this sink takes staged records only", L"");
    }
    virtual Failure OnManifest(int index, const std::wstring& tag, const std::string& container) = 0;
};

// One package being unpacked into a sink. Its own failures read as the launcher reports them: a package
// cut short, with a count or length past its end or with a bad folder table "<package>,-3", a name that
// would leave the game folder "<name>,-3" and a stream that does not inflate "<name>,<zlib code>" (all
// captioned "解压文件失败"), a folder index out of range "Package FolderIdx Out of Range ,<index>" ("Error").
// When the package's manifests carry content digests, every record is checked against its entry before
// the sink sees it; a record that differs stops the walk with "<name>,文件校验失败".
class PackageWalk {
public:
    // `packagePath` names the package in the message for a corrupt one.
    PackageWalk(ByteSource& source, PackageSink& sink, std::wstring packagePath);

    // The header, the digests, then the three steps below from the places the header names; with a
    // stage, the records it holds are placed instead of inflated (PlaceFiles).
    Failure Run(RecordStage* stage = nullptr);
    // The content digests of the package's own manifests, read from behind the records without
    // inflating them. A manifest that does not read gives none (it fails where it is stored).
    Failure ReadDigests(int recordCount);
    // Reads the folder table at the cursor and hands it to the sink, which creates the folders.
    Failure ReadFolderTable();
    // Reads `recordCount` file records from the cursor and inflates each, piece by piece, into the sink.
    Failure ExtractFiles(int recordCount);
    // Reads `recordCount` file records from the cursor and, once every one's staged content is found to be
    // what the manifests publish, has the stage move them to their places; a record the stage lacks fails
    // as corrupt.
    Failure PlaceFiles(int recordCount, RecordStage& stage);
    // Reads the two manifest blobs at the cursor and hands them to the sink.
    Failure StoreManifests();

    PackageCursor cursor;

private:
    Failure Corrupt() const;
    // The next record's header, its folder and the checks of where it lands; the cursor moves past its data.
    Failure NextRecord(PackageRecord& record, std::wstring& folder);
    // The digest the manifests publish for where the record lands, or null.
    const std::wstring* ExpectedDigest(const std::wstring& folder, const PackageRecord& record) const;
    Failure ExtractFile();
    // The next record, found staged and what the manifests publish for where it lands.
    Failure CheckStaged(RecordStage& stage, Placement& placement);

    ByteSource& source_;
    PackageSink& sink_;
    std::wstring packagePath_;
    std::vector<std::wstring> folders_;
    DigestIndex digests_;
};

// The whole package: PackageWalk(...).Run().
Failure WalkPackage(ByteSource& source, PackageSink& sink, const std::wstring& packagePath);

// The whole package with every record staged already: PackageWalk(...).Run(&stage). Nothing it places has
// been checked but against the digests of the package's own manifests.
Failure PlaceStagedRecords(ByteSource& source, PackageSink& sink, RecordStage& stage, const std::wstring& packagePath);


// What the records whose headers lie inside `source` (the part of a package received so far) inflate to,
// leaving out those `staged` holds; it stops at the first header that is cut short.
uint64_t InflatedSoFar(ByteSource& source, const RecordStage* staged = nullptr);
