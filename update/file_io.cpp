#include "update/file_io.h"

namespace {

const wchar_t kTemporarySuffix[] = L".kftmp";

}  // namespace

bool IsTemporaryName(const std::wstring& name) {
    const size_t length = sizeof kTemporarySuffix / sizeof kTemporarySuffix[0] - 1;
    return name.size() >= length && name.compare(name.size() - length, length, kTemporarySuffix) == 0;
}

unsigned long WriteFileAtomically(const std::wstring& path, const void* data, size_t size) {
    const std::wstring temporary = path + kTemporarySuffix;
    {
        UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!file) return GetLastError();
        DWORD done = 0;
        if (size != 0 && !(WriteFile(file.get(), data, static_cast<DWORD>(size), &done, nullptr) && done == size)) {
            const DWORD error = GetLastError();
            file.reset();
            DeleteFileW(temporary.c_str());
            return error != 0 ? error : ERROR_WRITE_FAULT;
        }
    }
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    return error;
}

FileSource::FileSource(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr)) {
    LARGE_INTEGER size{};
    if (file_ && GetFileSizeEx(file_.get(), &size)) size_ = static_cast<uint64_t>(size.QuadPart);
}

bool FileSource::ReadAt(uint64_t offset, void* out, size_t count) {
    if (!file_ || offset > size_ || count > size_ - offset) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN)) return false;
    auto* bytes = static_cast<char*>(out);
    while (count > 0) {
        const DWORD chunk = static_cast<DWORD>(count > (1u << 30) ? (1u << 30) : count);
        DWORD read = 0;
        if (!ReadFile(file_.get(), bytes, chunk, &read, nullptr) || read == 0) return false;
        bytes += read;
        count -= read;
    }
    return true;
}
