// KivoFerry.exe as a real process: its resources, its image, and how each run mode starts and ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/folders.h"
#include "app/profile.h"
#include "tests/win/test_support.h"

namespace {

std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

const std::wstring kLauncher = BinDir() + L"KivoFerry.exe";

TEST(LauncherImage, IsA32BitLargeAddressAwareGuiProgram) {
    HMODULE image = LoadLibraryExW(kLauncher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    FreeLibrary(image);
    std::string bytes;
    {
        HANDLE file = CreateFileW(kLauncher.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        bytes.resize(4096);
        DWORD read = 0;
        ReadFile(file, &bytes[0], 4096, &read, nullptr);
        CloseHandle(file);
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(LauncherImage, StringsIconAndVersionResources) {
    HMODULE image = LoadLibraryExW(kLauncher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    wchar_t text[100] = {};
    LoadStringW(image, 103, text, 100);
    EXPECT_STREQ(text, L"Kivo游戏微端");
    LoadStringW(image, 109, text, 100);
    EXPECT_STREQ(text, L"KivoFerry");
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(151), RT_GROUP_ICON), nullptr);
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST), nullptr);
    FreeLibrary(image);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kLauncher.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kLauncher.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030000u);
}

// The launcher uses the prefix's real per-user data folder; each test starts it empty.
class LauncherProcess : public ::testing::Test {
protected:
    void SetUp() override {
        OverrideFoldersForTesting(L"", L"");
        dataDir_ = GetUserDataDir();
        DeleteDirectoryTree(ForwardSlashes(dataDir_.substr(0, dataDir_.size() - 1)));
    }
    void TearDown() override { DeleteDirectoryTree(ForwardSlashes(dataDir_.substr(0, dataDir_.size() - 1))); }

    bool Start(const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + kLauncher + L"\"" + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        return CreateProcessW(kLauncher.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != FALSE;
    }

    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    };

    static BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
        auto* search = reinterpret_cast<Search*>(context);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (pid == search->pid && wcscmp(name, L"KivoFerry") == 0) search->found.push_back(window);
        return TRUE;
    }

    std::vector<HWND> Windows() const {
        Search search{process_.dwProcessId, {}};
        EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Waits for the process to end; records whether any of its windows was visible meanwhile.
    DWORD WaitForExit(DWORD milliseconds, bool* sawVisibleWindow = nullptr) {
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        while (WaitForSingleObject(process_.hProcess, 20) == WAIT_TIMEOUT) {
            if (sawVisibleWindow)
                for (HWND window : Windows()) *sawVisibleWindow |= IsWindowVisible(window) != FALSE;
            if (GetTickCount64() > deadline) {
                TerminateProcess(process_.hProcess, 99);
                ADD_FAILURE() << "the launcher did not end by itself";
                break;
            }
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        return code;
    }

    bool WaitForVisibleWindows(size_t count) {
        for (int i = 0; i < 500; ++i) {
            size_t visible = 0;
            for (HWND window : Windows()) {
                RECT frame;
                GetWindowRect(window, &frame);
                visible += IsWindowVisible(window) && frame.left > -2000;
            }
            if (visible >= count) return true;
            Sleep(20);
        }
        return false;
    }

    std::wstring dataDir_;
    PROCESS_INFORMATION process_{};
};

TEST_F(LauncherProcess, NormalStartShowsItsWindowsAndClosingEndsWithZero) {
    ASSERT_TRUE(Start(L""));
    EXPECT_TRUE(WaitForVisibleWindows(2));
    EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", 0, dataDir_ + L"Ferry.ini"), 1);
    EXPECT_FALSE(ReadIniString(L"Install", L"InstallTime", L"", dataDir_ + L"Ferry.ini").empty());
    for (HWND window : Windows()) PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(10000), 0u);
}

TEST_F(LauncherProcess, StartsTheIconAnimationProgramWhenPresent) {
    const std::wstring stub = dataDir_ + L"viruRazuvoz.exe";
    CreateDirectories(dataDir_);
    ASSERT_TRUE(CopyFileW((BinDir() + L"kf_stub.exe").c_str(), stub.c_str(), FALSE));
    ASSERT_TRUE(Start(L""));
    EXPECT_TRUE(WaitForVisibleWindows(2));
    bool started = false;
    for (int i = 0; i < 250 && !started; ++i, Sleep(20)) started = FileExists(stub + L".log");
    EXPECT_TRUE(started);
    for (HWND window : Windows()) PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(10000), 0u);
}

TEST_F(LauncherProcess, WindowlessModesEndByThemselvesWithZero) {
    struct Case {
        const wchar_t* arguments;
        int runCount;
    } cases[] = {{L" /ShowDeskTop", 0}, {L" /setupsucc", 0}, {L" /uninstallsucc", 1}};
    for (auto& c : cases) {
        ASSERT_TRUE(Start(c.arguments));
        bool sawVisible = false;
        EXPECT_EQ(WaitForExit(10000, &sawVisible), 0u) << c.arguments;
        EXPECT_FALSE(sawVisible) << c.arguments;
        EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", 0, dataDir_ + L"Ferry.ini"), c.runCount) << c.arguments;
        TearDown();
    }
}

}  // namespace
