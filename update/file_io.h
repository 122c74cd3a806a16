// Files of the game folder: written whole under a temporary name and moved into place, so that a
// crash never leaves a half-written file under the real name; and read at random offsets.
#pragma once

#include <windows.h>

#include <string>

#include "base/unique_handle.h"
#include "update/core/package_format.h"

// Whether `name` is the temporary name of a file being written (one a crash may have left behind).
bool IsTemporaryName(const std::wstring& name);

// Writes `size` bytes to `path` (replacing it) via "<path>.kftmp": 0, or the system's error code when
// the file cannot be created, written or moved into place; nothing is left under either name then.
unsigned long WriteFileAtomically(const std::wstring& path, const void* data, size_t size);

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
