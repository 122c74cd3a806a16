/*
 * Publication runs one publish from start to end. Prepare checks the options, lists the game
 * files, sets up the progress display, loads the earlier tree when one is given, and creates every
 * output folder. Run then starts a WorkPool whose threads each call Process for one file index and
 * write only into that index's outcome slot. Meanwhile the caller's thread, in Assemble, takes the
 * indexes strictly in order and appends each to the package and to one of two manifest builds. The
 * first failure recorded by Fail makes later jobs stop and is what the run reports. WriteTail
 * finishes and commits the package, the manifests and the miniver ini, with Staging holding their
 * temporary names until each is committed.
 */
#include "tools/publisher/publish.h"

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/core/short_string.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/package_format.h"
#include "tools/publisher/file_pass.h"
#include "tools/publisher/game_files.h"
#include "tools/publisher/miniver.h"
#include "tools/publisher/previous_tree.h"
#include "tools/publisher/progress.h"
#include "tools/publisher/staging.h"
#include "tools/publisher/work_pool.h"

namespace fs = std::filesystem;

namespace {

// The folder table of one manifest or of the package, in first-use order.
class FolderTable {
public:
    // With trailingSlash set, a non-empty folder gets "/" before lookup, so the package table
    // holds "a/b/" where a manifest table holds "a/b"; the empty folder stays empty in both.
    explicit FolderTable(bool trailingSlash) : trailingSlash_(trailingSlash) {}
    // Indexes follow first use: looking up "x", "y", "x" yields 0, 1, 0, and texts_[i] is always
    // the text that received index i.
    int16_t IndexOf(const std::wstring& folder) {
        std::wstring text = folder;
        if (trailingSlash_ && !text.empty()) text += L"/";
        const auto found = index_.find(text);
        if (found != index_.end()) return found->second;
        const int16_t index = static_cast<int16_t>(texts_.size());
        index_[text] = index;
        texts_.push_back(text);
        return index;
    }
    // Converts in index order and appends to `out` without clearing it; at the first text with no
    // ANSI form it returns false, leaving earlier conversions in `out`.
    bool Ansi(std::vector<std::string>& out) const {
        for (const auto& text : texts_) {
            std::string bytes;
            if (!WideToAnsi(text, bytes)) return false;
            out.push_back(bytes);
        }
        return true;
    }

private:
    bool trailingSlash_;
    std::map<std::wstring, int16_t> index_;
    std::vector<std::wstring> texts_;
};

// One build per manifest: AddRecord puts a file into manifests_[1] when it is special and into
// manifests_[0] otherwise.
struct ManifestBuild {
    FolderTable folders{false};
    std::vector<ManifestRecord> records;
    uint32_t totalSize = 0;  // only a progress total for the launcher: it stops at the largest u32
};

// Version texts are plain ASCII.
std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// False only when a folder name cannot be converted; the records and the total are passed through
// unchanged.
bool ManifestContainer(const ManifestBuild& build, uint16_t formatWord, std::string& container) {
    std::vector<std::string> folders;
    if (!build.folders.Ansi(folders)) return false;
    container = MakeContainer(WriteManifestPayload(formatWord, build.totalSize, folders, build.records));
    return true;
}

// One publication in progress.
class Publication {
public:
    // Keeps references only, so `options` and `summary` must outlive the Publication.
    Publication(const PublishOptions& options, PublishSummary& summary) : options_(options), summary_(summary) {}
    bool Run(std::string& error);

private:
    // Also names the package folder, which is this text with "Pack" appended.
    std::wstring Client() const { return options_.debug ? L"zuDebug" : L"zuRelease"; }
    bool Prepare(std::string& error);
    void Warn();
    bool MakeFolders(std::string& error);
    void Process(size_t index);
    void Fail(const std::string& error);
    bool Assemble(WorkPool& pool, PackageWriter& package, std::string& error);
    bool AddRecord(size_t index, PackageWriter& package, std::string& error);
    bool WriteTail(PackageWriter& package, std::ofstream& file, const fs::path& temporary, std::string& error);

    const PublishOptions& options_;
    PublishSummary& summary_;
    // Filled by Prepare and only read once the workers start.
    std::vector<GameFile> files_;
    // Sized to files_ before any thread starts, so each worker writes its own slot and the vector
    // is never resized under them.
    std::vector<FileOutcome> outcomes_;
    PreviousTree previous_;  // empty unless publishing incrementally
    Staging staging_;
    std::unique_ptr<Progress> progress_;
    // Read by the workers without the lock; failure_ is written and read only while failureLock_
    // is held.
    std::atomic<bool> failed_{false};
    std::mutex failureLock_;
    std::string failure_;
    ManifestBuild manifests_[2];
    FolderTable packageFolders_{true};
};

bool Publication::Prepare(std::string& error) {
    for (const std::wstring* version :
         {&options_.resInfoVersion, &options_.packVersion, &options_.manifest1Version, &options_.manifest2Version}) {
        // A version text shorter than 4 characters, such as "1.2", stops the run before anything
        // is listed or created.
        if (version->size() < 4) {
            error = "every version text needs at least 4 characters";
            return false;
        }
    }
    if (IsWithin(options_.out, options_.game)) {
        error = "the output folder " + Shown(options_.out) + " lies inside the game folder " + Shown(options_.game);
        return false;
    }
    if (!ListGame(options_.game, options_.specialPattern, files_, error)) return false;
    uint64_t bytes = 0;
    for (const GameFile& file : files_) bytes += file.size;
    // The progress totals are the file count and the sum of every listed file's size.
    progress_ = std::make_unique<Progress>(options_.log, options_.terminal, files_.size(), bytes);
    Warn();
    // previous_ is loaded only when an earlier tree was named.
    if (!options_.previous.empty()) {
        if (!previous_.Load(options_.previous, Client(), error)) return false;
        progress_->Step("taking unchanged files from " + Shown(options_.previous) + " (" +
                        std::to_string(previous_.Manifests()) + " manifests)");
    }
    outcomes_.resize(files_.size());
    return MakeFolders(error);
}

// What the launcher will not do with a publication that is otherwise sound.
void Publication::Warn() {
    // The key is (special, name) without the folder, so two files in different folders still
    // collide when they go to the same manifest.
    std::map<std::pair<bool, std::wstring>, const GameFile*> named;  // by manifest and name
    for (const GameFile& file : files_) {
        // Only a warning: the file is still published.
        if (file.size > kMaxInflatedBytes)
            progress_->Step("warning: " + Shown(file.source) + " holds " + MibText(file.size) +
                            ", more than the launcher inflates (" + MibText(kMaxInflatedBytes) + ")");
        // The map keeps the last file seen for each key, so with three files sharing a name, the
        // second warning names the second and third files.
        const GameFile*& earlier = named[{file.special, file.name}];
        if (earlier)
            progress_->Step("warning: " + Shown(earlier->source) + " and " + Shown(file.source) +
                            " share a name in one manifest: the launcher keeps the later and never updates the other");
        earlier = &file;
    }
}

// Every folder of the tree, before the threads write into them.
bool Publication::MakeFolders(std::string& error) {
    // The package path is out/<client>Pack/zu.zip followed by the pack version's tag.
    summary_.package = options_.out / PathOf(Client() + L"Pack") / PathOf(L"zu.zip" + TagOf(options_.packVersion));
    // The list may repeat a folder; create_directories reports no error for a folder that already
    // exists.
    std::vector<fs::path> folders = {summary_.package.parent_path(), options_.out / PathOf(Client())};
    for (const GameFile& file : files_) folders.push_back(options_.out / PathOf(file.folder));
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + Shown(folder) + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// A worker's job: one file, hashed and compressed, or its earlier payload taken when it holds the same
// content.
void Publication::Process(size_t index) {
    // Each worker touches only its own outcome and reads files_, so no lock is needed here.
    FileOutcome& outcome = outcomes_[index];
    const GameFile& file = files_[index];
    try {
        // Once any job has failed, the remaining ones do no work and record a placeholder error;
        // Fail ignores it because the flag is already set.
        if (failed_) {
            outcome.error = "not published after an earlier failure";
            return;
        }
        bool compared = false;
        uint32_t compressedLength = 0;
        // Only earlier entries of the same size are compared, and the first one with the same
        // content supplies the payload.
        for (const PreviousEntry& entry : previous_.For(file.folder, file.name)) {
            if (entry.size != file.size) continue;
            compared = true;
            if (SameContent(file, entry, *progress_, compressedLength)) {
                outcome = ReusePayload(file, entry, compressedLength, options_.out, staging_);
                break;
            }
        }
        // When a comparison has already read the file with the progress attached, CompressFile
        // gets no progress, so the file's bytes are reported once.
        if (!outcome.reused) outcome = CompressFile(file, options_.out, staging_, compared ? nullptr : progress_.get());
    } catch (const std::exception& e) {
        outcome.error = Shown(file.source) + ": " + e.what();
    } catch (...) {
        outcome.error = Shown(file.source) + ": not published";
    }
    if (!outcome.error.empty()) Fail(outcome.error);
}

// The flag and the message are set under one lock, so Assemble, which takes the same lock after
// seeing the flag, reads the first error complete.
void Publication::Fail(const std::string& error) {
    std::lock_guard<std::mutex> lock(failureLock_);
    if (failed_.exchange(true)) return;
    failure_ = error;
}

// Takes the files in order as the threads finish them, so the package is the same on every run.
bool Publication::Assemble(WorkPool& pool, PackageWriter& package, std::string& error) {
    // Waits for index i in 200 ms steps and redraws the bar between them. A failure anywhere ends
    // the wait: while waiting for file 2, a failure of file 5 returns file 5's error at once.
    for (size_t i = 0; i < files_.size(); ++i) {
        while (!pool.WaitFor(i, std::chrono::milliseconds(200)) && !failed_) progress_->Tick();
        if (failed_) {
            std::lock_guard<std::mutex> lock(failureLock_);
            error = failure_;
            return false;
        }
        if (!AddRecord(i, package, error)) return false;
    }
    return true;
}

bool Publication::AddRecord(size_t index, PackageWriter& package, std::string& error) {
    const GameFile& file = files_[index];
    const FileOutcome& outcome = outcomes_[index];
    // The payload is a container, so reading starts after its header, at the compressed bytes.
    std::ifstream payload(outcome.payload, std::ios::binary);
    payload.seekg(kContainerHeaderBytes);
    if (!package.AddCompressedFile(packageFolders_.IndexOf(file.folder), file.ansiName, outcome.size,
                                   outcome.compressedLength, payload)) {
        error = "cannot read back " + Shown(outcome.payload);
        return false;
    }
    ManifestBuild& manifest = manifests_[file.special ? 1 : 0];
    manifest.records.push_back({file.ansiName, outcome.hash, outcome.size, manifest.folders.IndexOf(file.folder)});
    // Saturating sum: with a total of 4,294,967,000 and a size of 1000, only 295 is added, and the
    // total stays at UINT32_MAX from then on.
    manifest.totalSize += std::min<uint32_t>(outcome.size, UINT32_MAX - manifest.totalSize);
    ++(file.special ? summary_.specialFiles : summary_.mainFiles);
    // The reused flag adds 0 or 1.
    summary_.reusedFiles += outcome.reused;
    summary_.bytes += outcome.size;
    summary_.compressedBytes += outcome.compressedLength;
    const std::string shown = ShownText(TreePath(file.folder, file.name));
    progress_->FileDone(shown + ": " + MibText(outcome.size) + " -> " + MibText(outcome.compressedLength) +
                        (outcome.reused ? ", unchanged" : ""));
    return true;
}

// The package's manifests and folder table, then the manifests beside it, then the miniver ini: the
// version is announced only once everything it names is in place.
bool Publication::WriteTail(PackageWriter& package, std::ofstream& file, const fs::path& temporary,
                            std::string& error) {
    progress_->Step("writing the package, the manifests and the miniver ini");
    std::string containers[2];
    std::vector<std::string> folders;
    // Any of the three conversions failing gives the same message.
    if (!ManifestContainer(manifests_[0], options_.formatWord, containers[0]) ||
        !ManifestContainer(manifests_[1], options_.formatWord, containers[1]) || !packageFolders_.Ansi(folders)) {
        error = "a folder name has no code page 936 form";
        return false;
    }
    const std::wstring tags[2] = {TagOf(options_.manifest1Version), TagOf(options_.manifest2Version)};
    if (!package.Finish(folders, Ascii(tags[0]), containers[0], Ascii(tags[1]), containers[1])) {
        error = "the package would pass 4 GiB, beyond what its folder table's 32-bit offset can point at";
        return false;
    }
    // Closed and checked before the commit, so the rename moves a file that is complete and
    // flushed.
    file.close();
    if (!file) {
        error = "cannot write " + Shown(summary_.package);
        return false;
    }
    const fs::path client = options_.out / PathOf(Client());
    const MiniverVersions versions = {Ascii(options_.resInfoVersion), Ascii(options_.packVersion),
                                      Ascii(options_.manifest1Version), Ascii(options_.manifest2Version)};
    // The && chain stops at the first failure, leaving the later files unwritten, so the miniver
    // ini is never written after a failed manifest.
    return staging_.Commit(temporary, summary_.package, error) &&
           staging_.WriteFile(client / PathOf(L"zu.manifest" + tags[0]), containers[0], error) &&
           staging_.WriteFile(client / PathOf(L"zus.manifest" + tags[1]), containers[1], error) &&
           WriteMiniver(options_.miniver.empty() ? options_.out / "miniver.ini" : options_.miniver, options_.debug,
                        versions, staging_, error);
}

bool Publication::Run(std::string& error) {
    if (!Prepare(error)) return false;
    // A thread count of 0 means one thread per core.
    const unsigned threads = options_.threads ? options_.threads : WorkPool::Cores();
    progress_->Step("publishing " + std::to_string(files_.size()) + " files on " + std::to_string(threads) + " threads");
    // The package is written under a name registered with staging_; if the run fails, the Staging
    // destructor removes it.
    const fs::path temporary = staging_.Temporary(summary_.package);
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write " + Shown(temporary);
        return false;
    }
    PackageWriter package(file);
    bool done;
    {
        WorkPool pool(files_.size(), threads, [this](size_t index) { Process(index); });
        done = Assemble(pool, package, error);
        // Asked to stop only on failure, before the pool leaves scope.
        if (!done) pool.Stop();
    }  // every thread has ended before anything is written or cleaned up
    // The tail is written only when every file was added.
    done = done && WriteTail(package, file, temporary, error);
    // Runs whether or not the publish succeeded, so the bar is closed and the time recorded either
    // way.
    progress_->End();
    summary_.seconds = progress_->Seconds();
    return done;
}

}  // namespace

bool Publish(const PublishOptions& options, PublishSummary& summary, std::string& error) {
    // Reset first, so the counts start at zero even when the caller reuses a summary.
    summary = PublishSummary();
    Publication publication(options, summary);
    return publication.Run(error);
}

std::string SummaryText(const PublishSummary& summary) {
    // The ratio is 0 when no bytes were read, which avoids dividing by zero; 100 MiB in and 40 MiB
    // out gives 0.400.
    const double ratio = summary.bytes ? double(summary.compressedBytes) / double(summary.bytes) : 0;
    // snprintf truncates anything longer than 159 characters.
    char figures[160];
    std::snprintf(figures, sizeof figures, "%d files (%d main, %d special, %d unchanged), %s in, %s out, ratio %.3f, %.2f s",
                  summary.mainFiles + summary.specialFiles, summary.mainFiles, summary.specialFiles,
                  summary.reusedFiles, MibText(summary.bytes).c_str(), MibText(summary.compressedBytes).c_str(), ratio,
                  summary.seconds);
    return "published " + std::string(figures) + "; package " + Shown(summary.package);
}
