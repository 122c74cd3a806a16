#include "tests/win/test_support.h"

#include <shlwapi.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "app/core/text.h"
#include "app/folders.h"

namespace {

std::wstring ToSlashes(std::wstring path) { return ReplaceAll(path, L"\\", L"/"); }

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    path_ = FormatText(L"%lskf-test-%lu-%d\\", base, GetCurrentProcessId(), counter++);
    CreateDirectories(path_);
}

TempFolder::~TempFolder() { DeleteDirectoryTree(ToSlashes(path_.substr(0, path_.size() - 1))); }

TestFolders::TestFolders() { OverrideFoldersForTesting(roaming_.Path(), ToSlashes(program_.Path())); }

TestFolders::~TestFolders() { OverrideFoldersForTesting(L"", L""); }

std::wstring TestFolders::UserData() const { return roaming_.Path() + L"Kivo游戏\\dusk\\"; }

MessageBoxRecorder::MessageBoxRecorder() {
    previous_ = SetMessageBoxHandler([this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
        shown_.push_back({owner, text, caption, type});
        if (answers_.empty()) return IDOK;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(previous_); }

std::wstring ReadWholeFileUtf16(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string raw = bytes.str();
    size_t start = raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE' ? 2 : 0;
    std::wstring text;
    for (size_t i = start; i + 1 < raw.size(); i += 2)
        text.push_back(static_cast<wchar_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
    return text;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(path.c_str(), std::ios::binary);
    file << bytes;
}

bool FileExists(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }
