/*
 * Stages a package's records while it arrives, and picks the staged folders that can be moved
 * whole. StageRecords reads the package header. StageEach then walks the record headers front to
 * back, asks the RecordStage whether each record is already staged, and otherwise lets StageRecord
 * open an output, inflate into it and hand the digest with a commit to the DigestThread. A record
 * failure or an earlier commit failure stops the walk. Drain runs after the walk in every case, so
 * pending commits finish before a result is returned.
 */
#include "update/core/record_stage.h"

#include <zlib.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <optional>

#include "base/core/text.h"
#include "update/core/content_digest.h"
#include "update/core/path_safety.h"

// For offset 4096 and digest "ab12" the name is "4096-ab12". The digest's chars are widened one by
// one.
std::wstring StagedName(uint64_t dataOffset, const std::string& hexDigest) {
    return std::to_wstring(dataOffset) + L"-" + std::wstring(hexDigest.begin(), hexDigest.end());
}

bool ParseStagedName(const std::wstring& name, uint64_t& dataOffset, std::string& hexDigest) {
    const size_t dash = name.find(L'-');
    // At most 19 digits keeps offset * 10 + digit inside uint64_t. A dash first means there is no
    // offset. A name such as "12-" parses with an empty digest, and upper-case hex is refused.
    if (dash == 0 || dash == std::wstring::npos || dash > 19) return false;
    uint64_t offset = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (name[i] < L'0' || name[i] > L'9') return false;
        offset = offset * 10 + static_cast<uint64_t>(name[i] - L'0');
    }
    std::string digest;
    for (size_t i = dash + 1; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
        digest.push_back(static_cast<char>(c));
    }
    // The outputs are written only once the whole name has parsed.
    dataOffset = offset;
    hexDigest = digest;
    return true;
}

std::wstring StagedPath(const PackageRecord& record) {
    // A name that is not one safe segment is staged under its bare data offset. For example
    // "a/b.txt" at offset 300 becomes "300", while "b.txt" in folder 2 becomes "d2/b.txt".
    if (!IsSafeFileName(record.name)) return std::to_wstring(record.dataOffset);
    return StagedFolder(record.folderIndex) + L"/" + record.name;
}

std::wstring StagedFolder(int folderIndex) { return L"d" + std::to_wstring(folderIndex); }

std::vector<int> FoldersToMoveWhole(const std::vector<Placement>& placements, const std::vector<std::wstring>& folders) {
    // Folder texts are normalized already; Windows also takes letters of another case for the same folder.
    std::map<std::wstring, int> landings;  // how many entries of the table land in each folder
    // Texts are counted lower-cased, so "Data/" and "data/" count 2 each and neither moves whole.
    for (const auto& folder : folders) ++landings[LowerAscii(folder)];
    std::vector<bool> holdsRecords(folders.size(), false);
    for (const auto& placement : placements) {
        const int index = placement.record.folderIndex;
        // Any record with an unsafe name or an out-of-range folder index empties the whole result,
        // so no folder is moved whole.
        if (!IsSafeFileName(placement.record.name) || index < 0 || index >= static_cast<int>(folders.size()))
            return {};
        holdsRecords[static_cast<size_t>(index)] = true;
    }
    std::vector<int> movable;
    // A folder qualifies only if it holds records, ends in "/" (which excludes the top "" and
    // prefix texts), and is its folder's only entry.
    for (size_t i = 0; i < folders.size(); ++i)
        if (holdsRecords[i] && !folders[i].empty() && folders[i].back() == L'/' && landings[LowerAscii(folders[i])] == 1)
            movable.push_back(static_cast<int>(i));
    // A folder sorts before the folders below it.
    std::sort(movable.begin(), movable.end(), [&](int a, int b) {
        // A text sorts before every longer text it prefixes, so "a/" comes before "a/b/".
        return LowerAscii(folders[static_cast<size_t>(a)]) < LowerAscii(folders[static_cast<size_t>(b)]);
    });
    return movable;
}

Failure CorruptPackage(const std::wstring& packagePath) { return FailWithCode(packagePath, Z_DATA_ERROR, L"解压文件失败"); }

namespace {

// Smaller records are hashed as they inflate: handing their pieces over would cost more than it saves.
constexpr uint32_t kThreadHashedBytes = 1u << 20;

// Z_ERRNO means the output refused a piece, so the output's own reason is returned. Any other code
// is reported with the record's name.
Failure InflateRecordInto(ByteSource& source, const PackageRecord& record, RecordOutput& out, InflateOutput& into) {
    const int error = InflateStream(source, record.dataOffset, record.compressedLength, record.inflatedLength, into);
    if (error == Z_ERRNO) return out.WriteFailure();
    if (error != Z_OK) return FailWithCode(record.name, error, L"解压文件失败");
    return Failure();
}

}  // namespace

Failure InflateRecord(ByteSource& source, const PackageRecord& record, RecordOutput& out, std::string* hexDigest) {
    std::optional<DigestingOutput> digesting;
    // With a digest wanted, the inflate writes through a DigestingOutput wrapping `out`. Otherwise
    // it writes straight into `out`, and the digest is set only on success.
    if (hexDigest) digesting.emplace(out);
    const Failure failure =
        InflateRecordInto(source, record, out, digesting ? static_cast<InflateOutput&>(*digesting) : out);
    if (!failure.Failed() && hexDigest) *hexDigest = digesting->HexDigest();
    return failure;
}

namespace {

Failure StageRecord(ByteSource& source, const PackageRecord& record, RecordStage& stage, DigestThread& digests) {
    std::unique_ptr<StagedOutput> opened;
    Failure failure = stage.Open(record, opened);
    if (failure.Failed()) return failure;
    // The output is shared so the commit lambda, which may run later on the digest thread, keeps
    // it alive after this function returns.
    std::shared_ptr<StagedOutput> out = std::move(opened);
    auto commit = [out](const std::string& hexDigest) { return out->Commit(hexDigest); };
    // A small record is hashed inline, then Close runs before the digest and commit are passed, so
    // the file is released before the next record opens. A large record is hashed on the digest
    // thread as its pieces arrive.
    if (record.inflatedLength < kThreadHashedBytes) {
        std::string digest;
        failure = InflateRecord(source, record, *out, &digest);
        if (failure.Failed()) return failure;
        out->Close();
        digests.Pass(std::move(digest), commit);
        return Failure();
    }
    ThreadDigestingOutput into(*out, digests);
    failure = InflateRecordInto(source, record, *out, into);
    if (failure.Failed()) {
        // On failure the thread's hashing is dropped rather than finished, so no commit is
        // requested for a partial record.
        digests.Drop();
        return failure;
    }
    out->Close();
    digests.Finish(commit);
    return Failure();
}

}  // namespace

namespace {

Failure StageEach(ByteSource& source, RecordStage& stage, const std::wstring& packagePath, int recordCount,
                  DigestThread& digests) {
    PackageCursor cursor(source, kPackageRecordsOffset);
    for (int i = 0; i < recordCount; ++i) {
        PackageRecord record;
        std::string digest;
        if (!ReadRecordHeader(cursor, record)) return CorruptPackage(packagePath);
        // A record already staged is not inflated again, but its data is still skipped below.
        if (!stage.Find(record, digest)) {
            // A commit that failed (a full volume) stops the staging as a record that failed does.
            Failure failure = digests.Failed();
            if (!failure.Failed()) failure = StageRecord(source, record, stage, digests);
            if (failure.Failed()) return failure;
        }
        // Skipping the data in both cases leaves the cursor on the next record header.
        if (!cursor.Skip(record.compressedLength)) return CorruptPackage(packagePath);
    }
    return Failure();
}

}  // namespace

Failure StageRecords(ByteSource& source, RecordStage& stage, const std::wstring& packagePath) {
    PackageHeader header;
    if (!ReadPackageHeader(source, header)) return CorruptPackage(packagePath);
    DigestThread digests;
    const Failure failure = StageEach(source, stage, packagePath, header.recordCount, digests);
    const Failure committed = digests.Drain();
    // A staging failure takes precedence over a commit failure.
    return failure.Failed() ? failure : committed;
}
