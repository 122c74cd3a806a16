/*
 * Reads a published tree back the way the launcher would. Plan reads the miniver ini, loads both
 * manifests into one table of expected files, and queues one Check per payload and per package
 * record. Problems found while planning, such as a missing manifest, an unreadable package or an
 * unlisted record, go straight into the report. Run then works the queue on a WorkPool and reports
 * each result in queue order. Verify runs this tree check first, then checks signatures only when
 * a public key is given.
 */
#include "tools/publisher/verify.h"

#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "base/core/short_string.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/package_format.h"
#include "update/core/path_safety.h"
#include "update/core/signature.h"
#include "tools/publisher/game_files.h"
#include "tools/publisher/miniver.h"
#include "tools/publisher/progress.h"
#include "tools/publisher/sign.h"
#include "tools/publisher/work_pool.h"
#include "tools/publisher/verify_stream.h"
#include "tools/publisher/whole_file.h"

namespace fs = std::filesystem;

namespace {

// One object to read back: its name in messages, and the reason it does not match (empty when it does).
struct Check {
    // Name of the object, used as the prefix of its progress line and of any problem.
    std::string object;
    // Inflated bytes this check will hash; Run adds these up for the progress total.
    uint64_t bytes = 0;
    // Runs later on a pool thread and returns the mismatch reason, or an empty string when the
    // object matches.
    std::function<std::string(Progress&)> run;
};

// A file as ByteSource, for the package's structure (one thread).
class FileSource : public ByteSource {
public:
    explicit FileSource(const fs::path& path) : in_(path, std::ios::binary) {
        std::error_code ec;
        // Size is 0 when the file does not open. The error_code overload of file_size does not
        // throw.
        size_ = in_ ? fs::file_size(path, ec) : 0;
    }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override {
        // Written as count > size_ - offset so that offset + count cannot overflow. With size 100,
        // offset 90 and count 20, the read is refused.
        if (offset > size_ || count > size_ - offset) return false;
        // A read that hit the end leaves eof/fail set, which would make the next seekg fail.
        // Clearing first lets reads at any offset follow one another.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count)));
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

// Plan must come before Run, because Run only executes the checks that Plan queued.
class TreeCheck {
public:
    TreeCheck(const VerifyOptions& options, VerifyReport& report) : options_(options), report_(report) {}
    bool Plan(std::string& error);
    void Run();

private:
    std::wstring Client() const { return options_.debug ? L"zuDebug" : L"zuRelease"; }
    void LoadManifest(int index, const std::string& version);
    void PlanPackage(const std::string& version);
    bool ReadRecords(FileSource& source, std::vector<PackageRecord>& records, std::vector<std::wstring>& keys,
                     std::string& problem);
    void PlanRecord(const fs::path& package, const PackageRecord& record, const std::wstring& key);
    void Problem(const std::string& object, const std::string& why) { report_.problems.push_back(object + ": " + why); }

    const VerifyOptions& options_;
    VerifyReport& report_;
    // Manifest files as read, index 0 main and 1 special. They are kept so that ReadRecords can
    // compare the copies embedded in the package byte for byte.
    std::string containers_[2];
    std::wstring tags_[2];
    // Package name used in messages; PlanPackage sets it before PlanRecord prefixes record names
    // with it.
    std::string packageObject_;
    // The special manifest loads second, so where both manifests list a path, its entry replaces
    // the main one's.
    std::map<std::wstring, Expected> files_;  // by "folder/name"
    // Bare names from both manifests, used only to word the message for a record listed under
    // another folder.
    std::set<std::wstring> names_;
    std::vector<Check> checks_;
};

void TreeCheck::LoadManifest(int index, const std::string& version) {
    tags_[index] = TagOf(std::wstring(version.begin(), version.end()));
    const std::wstring name = (index ? L"zus.manifest" : L"zu.manifest") + tags_[index];
    const fs::path path = options_.root / PathOf(Client()) / PathOf(name);
    const std::string object = ShownText(Client() + L"/" + name);
    ++report_.objects;
    containers_[index] = ReadWholeFile(path);
    std::string bytes;
    ManifestPayload payload;
    std::wstring problem;
    // Problem returns void, so each of these lines reports and stops. A manifest that fails adds
    // no expected files, and none of its payloads get checked.
    if (containers_[index].empty()) return Problem(object, "missing");
    if (const int code = InflateContainer(containers_[index], bytes))
        return Problem(object, "does not inflate (zlib " + std::to_string(code) + ")");
    if (!ParseManifestPayload(bytes, payload, problem))
        return Problem(object, "does not read: " + std::string(problem.begin(), problem.end()));
    for (const auto& [unused, entry] : payload.entries) {
        const std::wstring& folder = payload.folders[entry.folderIndex];
        const std::wstring key = TreePath(folder, entry.name);
        files_[key] = {std::string(entry.hash.begin(), entry.hash.end()), entry.size,
                       PathOf(TreePath(folder, entry.name + entry.tag))};
        names_.insert(entry.name);
        // Only a warning: the file is still checked, but the launcher would not inflate it.
        if (entry.size > kMaxInflatedBytes)
            report_.warnings.push_back(ShownText(key) + ": " + MibText(entry.size) +
                                       ", more than the launcher inflates (" + MibText(kMaxInflatedBytes) + ")");
    }
}

bool TreeCheck::ReadRecords(FileSource& source, std::vector<PackageRecord>& records, std::vector<std::wstring>& keys,
                            std::string& problem) {
    PackageHeader header;
    if (!ReadPackageHeader(source, header)) {
        problem = "cut short";
        return false;
    }
    PackageCursor cursor(source, header.folderTableOffset);
    std::vector<std::wstring> folders;
    if (!ReadPackageFolders(cursor, folders)) {
        problem = "its folder table does not read";
        return false;
    }
    // Records start at a fixed offset, wherever the folder table lies.
    cursor.MoveTo(kPackageRecordsOffset);
    for (int i = 0; i < header.recordCount; ++i) {
        PackageRecord record;
        // Skipping compressedLength both reaches the next header and proves the data lies inside
        // the file. The folder index and the joined path must also stay inside the game folder.
        if (!ReadRecordHeader(cursor, record) || !cursor.Skip(record.compressedLength) || record.folderIndex < 0 ||
            record.folderIndex >= static_cast<int>(folders.size()) ||
            !IsSafeRelativePath(folders[record.folderIndex] + record.name)) {
            problem = "record " + std::to_string(i + 1) + " runs past the end, names no folder or leaves the game folder";
            return false;
        }
        records.push_back(record);
        // records and keys grow in step, so index i of one belongs with index i of the other.
        keys.push_back(TreePath(folders[record.folderIndex], record.name));
    }
    for (int index = 0; index < 2; ++index) {
        std::wstring tag;
        std::string container;
        if (!ReadManifestBlob(cursor, tag, container)) {
            problem = "its manifests run past the end";
            return false;
        }
        // A mismatch is noted, but the loop still reads the second blob. If both blobs differ, the
        // message names the special one, which is written last.
        if (tag != tags_[index] || container != containers_[index])
            problem = std::string(index ? "the special" : "the main") + " manifest in it is not the one beside it";
    }
    return problem.empty();
}

void TreeCheck::PlanRecord(const fs::path& package, const PackageRecord& record, const std::wstring& key) {
    ++report_.objects;
    const std::string object = packageObject_ + " record " + ShownText(key);
    const auto found = files_.find(key);
    // A record that no manifest lists gets no check queued.
    if (found == files_.end())
        return Problem(object, names_.count(record.name)
                                   ? "no manifest lists it here: a later file of the same name hides it from the launcher"
                                   : "no manifest lists it");
    const Expected expected = found->second;
    // Path, record and expected are copied because the lambda runs on a pool thread after this
    // call returns. Each run opens its own stream, so threads share no file position.
    checks_.push_back({object, record.inflatedLength, [package, record, expected](Progress& progress) {
                           std::ifstream in(package, std::ios::binary);
                           in.seekg(static_cast<std::streamoff>(record.dataOffset));
                           if (!in) return std::string("cannot be read");
                           return CheckStream(in, record.compressedLength, record.inflatedLength, expected, progress);
                       }});
}

void TreeCheck::PlanPackage(const std::string& version) {
    const std::wstring name = L"zu.zip" + TagOf(std::wstring(version.begin(), version.end()));
    const fs::path path = options_.root / PathOf(Client() + L"Pack") / PathOf(name);
    const std::string object = packageObject_ = ShownText(Client() + L"Pack/" + name);
    ++report_.objects;
    FileSource source(path);
    std::vector<PackageRecord> records;
    std::vector<std::wstring> keys;
    std::string problem;
    // Size 0 covers both an absent and an empty file. Nothing further is checked, so manifest
    // files are not reported as absent from the package.
    if (source.Size() == 0) return Problem(object, "missing");
    // The records read before a failure are still planned below, and every manifest file beyond
    // them is reported as not packed.
    if (!ReadRecords(source, records, keys, problem)) Problem(object, problem);
    std::set<std::wstring> packed(keys.begin(), keys.end());
    for (size_t i = 0; i < records.size(); ++i) PlanRecord(path, records[i], keys[i]);
    // Every manifest file needs a record; the set makes each lookup logarithmic.
    for (const auto& [key, unused] : files_)
        if (!packed.count(key)) Problem(object, "holds no record of " + ShownText(key));
}

bool TreeCheck::Plan(std::string& error) {
    MiniverVersions versions;
    const fs::path miniver = options_.miniver.empty() ? options_.root / "miniver.ini" : options_.miniver;
    // Only an unreadable miniver ini stops planning; everything after this reports problems
    // instead.
    if (!ReadMiniver(miniver, options_.debug, versions, error)) return false;
    // Main first, then special: this order lets special entries replace main ones in files_.
    LoadManifest(0, versions.manifest1);
    LoadManifest(1, versions.manifest2);
    for (const auto& [key, expected] : files_) {
        ++report_.objects;
        const fs::path path = options_.root / expected.payload;
        // Payload checks are queued before the package's records, so their results are reported
        // first.
        checks_.push_back({Shown(expected.payload), expected.size, [path, expected = expected](Progress& progress) {
                               return CheckPayload(path, expected, progress);
                           }});
    }
    PlanPackage(versions.pack);
    return true;
}

void TreeCheck::Run() {
    uint64_t bytes = 0;
    for (const Check& check : checks_) bytes += check.bytes;
    Progress progress(options_.log, options_.terminal, checks_.size(), bytes);
    // One slot per check, written only by the thread running that check, so no lock guards it.
    std::vector<std::string> reasons(checks_.size());
    const unsigned threads = options_.threads ? options_.threads : WorkPool::Cores();
    WorkPool pool(checks_.size(), threads, [&](size_t i) {
        try {
            // A throwing check becomes its own reason here, so the pool's catch-all never hides a
            // failure.
            reasons[i] = checks_[i].run(progress);
        } catch (const std::exception& e) {
            reasons[i] = std::string("could not be checked: ") + e.what();
        }
    });
    for (size_t i = 0; i < checks_.size(); ++i) {
        while (!pool.WaitFor(i, std::chrono::milliseconds(200))) progress.Tick();
        progress.FileDone(checks_[i].object + ": " + (reasons[i].empty() ? "matches" : reasons[i]));
        // Problem is only called from this thread, so report_ needs no lock.
        if (!reasons[i].empty()) Problem(checks_[i].object, reasons[i]);
    }
    progress.End();
}

}  // namespace

// Returns true even when problems were found; the caller reads them from the report. It returns
// false only when the miniver, the key file or the list of signed objects cannot be read.
bool Verify(const VerifyOptions& options, VerifyReport& report, std::string& error) {
    TreeCheck check(options, report);
    if (!check.Plan(error)) return false;
    check.Run();
    if (options.publicKey.empty()) return true;
    std::string publicKey;
    std::vector<fs::path> objects;
    const fs::path miniver = options.miniver.empty() ? options.root / "miniver.ini" : options.miniver;
    if (!ReadKeyFile(options.publicKey, kPublicKeyBytes, publicKey, error) ||
        !SignedObjects(options.root, miniver, options.debug, objects, error))
        return false;
    // Signed objects count toward report.objects in addition to the tree's own objects.
    report.objects += objects.size();
    CheckSignatures(objects, publicKey, report.problems);
    return true;
}
