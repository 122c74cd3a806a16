#include "update/file_io.h"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "base/folders.h"

namespace {

const wchar_t kTemporarySuffix[] = L".kftmp";

// Renames the open file to `path`, replacing a file there: one call on the handle in hand, where a move
// by name would open the file again.
bool RenameOpenFile(HANDLE file, const std::wstring& path) {
    const size_t nameBytes = path.size() * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, path.c_str(), nameBytes);  // the buffer's zero fill ends the name
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

// A name in a shared temporary folder that no other writer, of this process or another, is using.
std::wstring OwnTemporaryName(const std::wstring& folder) {
    static std::atomic<unsigned> next{0};
    return folder + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(next++) + kTemporarySuffix;
}

}  // namespace

bool IsTemporaryName(const std::wstring& name) {
    const size_t length = sizeof kTemporarySuffix / sizeof kTemporarySuffix[0] - 1;
    return name.size() >= length && name.compare(name.size() - length, length, kTemporarySuffix) == 0;
}

std::wstring PrepareTemporaryFolder(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::wstring();
    // A file still open in another launcher cannot be deleted: only what a crash left goes.
    ForEachEntry(folder, [&](const std::wstring& name, unsigned long attributes) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && IsTemporaryName(name)) DeleteFileW((folder + name).c_str());
        return true;
    });
    return folder;
}

AtomicFileWriter::AtomicFileWriter(std::wstring path, const std::wstring& temporaryFolder)
    : path_(std::move(path)), temporary_(temporaryFolder.empty() ? Beside() : OwnTemporaryName(temporaryFolder)) {}

std::wstring AtomicFileWriter::Beside() const { return path_ + kTemporarySuffix; }

AtomicFileWriter::~AtomicFileWriter() {
    if (committed_) return;
    const bool created = static_cast<bool>(file_);
    file_.reset();
    if (created) DeleteFileW(temporary_.c_str());
}

unsigned long AtomicFileWriter::Open() {
    // DELETE lets Commit rename the file through this handle.
    const auto create = [this] {
        file_.reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return file_ ? 0 : GetLastError();
    };
    error_ = create();
    // The temporary folder went after it was prepared (a repair removed the game folder): beside the target.
    if (error_ == ERROR_PATH_NOT_FOUND && temporary_ != Beside()) {
        temporary_ = Beside();
        error_ = create();
    }
    return error_;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (!file_ || error_ != 0) return false;
    error_ = WriteAll(file_.get(), data, size);
    return error_ == 0;
}

unsigned long WriteAll(HANDLE file, const void* data, size_t size) {
    DWORD done = 0;
    if (size == 0 || (WriteFile(file, data, static_cast<DWORD>(size), &done, nullptr) && done == size)) return 0;
    const unsigned long error = GetLastError();
    return error != 0 ? error : ERROR_WRITE_FAULT;
}

unsigned long AtomicFileWriter::Commit() {
    if (!file_) return error_ != 0 ? error_ : ERROR_INVALID_HANDLE;
    if (error_ != 0) return error_;
    if (!RenameOpenFile(file_.get(), path_)) {
        error_ = GetLastError();
        if (error_ == ERROR_NOT_SAME_DEVICE && temporary_ != Beside()) error_ = MoveBesideTarget();
        file_.reset();
        if (error_ != 0) {
            DeleteFileW(temporary_.c_str());
            return error_;
        }
    }
    file_.reset();
    committed_ = true;
    return 0;
}

// The target's folder lies on another volume (a folder mounted there): the file is copied beside the
// target first, so the real name still changes by one rename.
unsigned long AtomicFileWriter::MoveBesideTarget() {
    file_.reset();
    const std::wstring beside = Beside();
    if (!MoveFileExW(temporary_.c_str(), beside.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
        return GetLastError();
    temporary_ = beside;
    return MoveFileExW(beside.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : GetLastError();
}

unsigned long WriteFileAtomically(const std::wstring& path, const void* data, size_t size) {
    AtomicFileWriter writer(path);
    if (writer.Open() != 0 || !writer.Write(data, size)) return writer.Error();
    return writer.Commit();
}

GameFileOutput::GameFileOutput(std::wstring path, std::wstring caption, const std::wstring& temporaryFolder)
    : path_(std::move(path)), caption_(std::move(caption)), writer_(path_, temporaryFolder) {}

Failure GameFileOutput::Open() { return Result(writer_.Open()); }

Failure GameFileOutput::Result(unsigned long error) const {
    return error == 0 ? Failure() : FailWithCode(path_, 0, caption_, error);
}

FileSource::FileSource(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr)) {
    LARGE_INTEGER size{};
    if (file_ && GetFileSizeEx(file_.get(), &size)) size_ = static_cast<uint64_t>(size.QuadPart);
}

bool FileSource::ReadAt(uint64_t offset, void* out, size_t count) {
    return file_ && offset <= size_ && count <= size_ - offset && ReadFileAt(file_.get(), offset, out, count);
}

bool ReadFileAt(HANDLE file, uint64_t offset, void* out, size_t count) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
    auto* bytes = static_cast<char*>(out);
    while (count > 0) {
        const DWORD chunk = static_cast<DWORD>(count > (1u << 30) ? (1u << 30) : count);
        DWORD read = 0;
        if (!ReadFile(file, bytes, chunk, &read, nullptr) || read == 0) return false;
        bytes += read;
        count -= read;
    }
    return true;
}
