#include "update/core/record_stage.h"

#include <zlib.h>

#include <cwchar>
#include <optional>

#include "update/core/content_digest.h"

std::wstring StagedName(uint64_t dataOffset, const std::string& hexDigest) {
    return std::to_wstring(dataOffset) + L"-" + std::wstring(hexDigest.begin(), hexDigest.end());
}

bool ParseStagedName(const std::wstring& name, uint64_t& dataOffset, std::string& hexDigest) {
    const size_t dash = name.find(L'-');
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
    dataOffset = offset;
    hexDigest = digest;
    return true;
}

Failure CorruptPackage(const std::wstring& packagePath) { return FailWithCode(packagePath, Z_DATA_ERROR, L"解压文件失败"); }

Failure InflateRecord(ByteSource& source, const PackageRecord& record, RecordOutput& out, std::string* hexDigest) {
    std::optional<DigestingOutput> digesting;
    if (hexDigest) digesting.emplace(out);
    InflateOutput& into = digesting ? static_cast<InflateOutput&>(*digesting) : out;
    const int error = InflateStream(source, record.dataOffset, record.compressedLength, record.inflatedLength, into);
    if (error == Z_ERRNO) return out.WriteFailure();
    if (error != Z_OK) return FailWithCode(record.name, error, L"解压文件失败");
    if (hexDigest) *hexDigest = digesting->HexDigest();
    return Failure();
}

namespace {

Failure StageRecord(ByteSource& source, const PackageRecord& record, RecordStage& stage) {
    std::unique_ptr<StagedOutput> out;
    Failure failure = stage.Open(record.dataOffset, out);
    if (failure.Failed()) return failure;
    std::string digest;
    failure = InflateRecord(source, record, *out, &digest);
    return failure.Failed() ? failure : out->Commit(digest);
}

}  // namespace

Failure StageRecords(ByteSource& source, RecordStage& stage, const std::wstring& packagePath) {
    PackageHeader header;
    if (!ReadPackageHeader(source, header)) return CorruptPackage(packagePath);
    PackageCursor cursor(source, kPackageRecordsOffset);
    for (int i = 0; i < header.recordCount; ++i) {
        PackageRecord record;
        std::string digest;
        if (!ReadRecordHeader(cursor, record)) return CorruptPackage(packagePath);
        if (!stage.Find(record.dataOffset, digest)) {
            const Failure failure = StageRecord(source, record, stage);
            if (failure.Failed()) return failure;
        }
        if (!cursor.Skip(record.compressedLength)) return CorruptPackage(packagePath);
    }
    return Failure();
}
