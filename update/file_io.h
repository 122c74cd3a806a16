// Files of the game folder: written whole under a temporary name and moved into place, so that a
// crash never leaves a half-written file under the real name; and read at random offsets.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "base/unique_handle.h"
#include "update/core/package_format.h"
#include "update/core/package_walk.h"

// Whether `name` is the temporary name of a file being written (one a crash may have left behind).
bool IsTemporaryName(const std::wstring& name);

// Creates `folder` (with its closing separator) for temporary files and removes those a crash left there
// (a file another process still writes stays); `folder`, or empty when it cannot be had.
std::wstring PrepareTemporaryFolder(const std::wstring& folder);

// A file written piece by piece under a temporary name and renamed over `path` by Commit, through its own
// handle (a move by name costs a second open, which shows with thousands of small files); dropped before
// that (or after a failure), it removes the temporary file, so nothing is left under either name.
// The temporary name is "<path>.kftmp", or a name of this process's own in `temporaryFolder` (on the
// volume of `path`; while the folder is missing, beside `path` as without one).
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::wstring path, const std::wstring& temporaryFolder = std::wstring());
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // 0 once the temporary file is created, else the system's error code.
    unsigned long Open();
    // False (the error kept in Error()) when the bytes could not all be written.
    bool Write(const void* data, size_t size);
    // 0, or the system's error code when the file cannot be completed or moved into place.
    unsigned long Commit();
    unsigned long Error() const { return error_; }

private:
    std::wstring Beside() const;  // "<path>.kftmp"
    unsigned long MoveBesideTarget();

    std::wstring path_;
    std::wstring temporary_;
    UniqueFile file_;
    unsigned long error_ = 0;
    bool committed_ = false;
};

// Writes `size` bytes to `path` (replacing it) through an AtomicFileWriter: 0, or the system's error code.
unsigned long WriteFileAtomically(const std::wstring& path, const void* data, size_t size);

// A file of the game folder written piece by piece as its content inflates (its temporary file in
// `temporaryFolder` when one is given); its failures read "<path>,0" under `caption`, with the system's code.
class GameFileOutput : public FileOutput {
public:
    GameFileOutput(std::wstring path, std::wstring caption, const std::wstring& temporaryFolder = std::wstring());

    Failure Open();
    bool Write(const void* bytes, size_t count) override { return writer_.Write(bytes, count); }
    Failure WriteFailure() const override { return Result(writer_.Error()); }
    Failure Commit() override { return Result(writer_.Commit()); }

private:
    Failure Result(unsigned long error) const;

    std::wstring path_;
    std::wstring caption_;
    AtomicFileWriter writer_;
};

// Writes all `size` bytes to an open file: 0, or the system's error code.
unsigned long WriteAll(HANDLE file, const void* data, size_t size);

// Reads `count` bytes at `offset` of an open file; false when they are not all there.
bool ReadFileAt(HANDLE file, uint64_t offset, void* out, size_t count);

// The bytes of a stored file, read on demand.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::wstring& path);
    bool IsOpen() const { return static_cast<bool>(file_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override;

private:
    UniqueFile file_;
    uint64_t size_ = 0;
};
