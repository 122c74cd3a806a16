// KivoFerry.exe as a real process: its resources, its image, and how each run mode starts and ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/folders.h"
#include "base/profile.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"
#include "ui/image.h"

namespace {

// Returns the running test program's folder, separator included; the launcher and the stub program
// are looked for there.
std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// Built once, during static initialisation, from BinDir.
const std::wstring kLauncher = BinDir() + L"KivoFerry.exe";

TEST(LauncherImage, IsA32BitLargeAddressAwareGuiProgram) {
    // Loading the file as data checks that Windows accepts it as an image, without running any of
    // its code.
    HMODULE image = LoadLibraryExW(kLauncher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    FreeLibrary(image);
    std::string bytes;
    {
        HANDLE file = CreateFileW(kLauncher.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Only the first 4096 bytes are read, so the headers reached through e_lfanew have to lie
        // inside them.
        bytes.resize(4096);
        DWORD read = 0;
        ReadFile(file, &bytes[0], 4096, &read, nullptr);
        CloseHandle(file);
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    // The headers are read with the 32-bit layout; the machine and optional-header magic checks
    // confirm that this layout fits.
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
    // The returned size is the buffer the version data needs; zero means there is no version
    // resource.
    const DWORD size = GetFileVersionInfoSizeW(kLauncher.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kLauncher.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // Querying the root "\\" returns the fixed file info block.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030000u);
}

TEST(LauncherImage, EverySkinPictureAtItsSize) {
    HMODULE image = LoadLibraryExW(kLauncher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    // Each row holds a resource id, a width and a height.
    const int sizes[][3] = {
        {170, 1178, 782}, {183, 29, 30},  {184, 27, 27},  {185, 27, 27},  {186, 28, 27},  {187, 28, 27},
        {188, 34, 34},    {189, 34, 34},  {190, 131, 30}, {191, 131, 30}, {192, 28, 28},  {193, 28, 28},
        {194, 131, 30},   {195, 131, 30}, {196, 134, 48}, {197, 134, 48}, {198, 131, 30}, {199, 131, 30},
        {200, 131, 30},   {201, 131, 30}, {202, 38, 18},  {203, 38, 18},  {204, 25, 25},  {205, 27, 27},
        {206, 27, 27},    {207, 28, 27},  {208, 28, 27},  {209, 27, 27},  {210, 27, 27},  {211, 38, 18},
        {212, 38, 18},    {213, 38, 18},  {214, 38, 18},  {215, 38, 18},  {216, 38, 18},  {217, 38, 18},
        {218, 38, 18},    {219, 1500, 27}, {221, 134, 48}, {222, 134, 48}, {223, 18, 18}, {224, 2, 200},
        {225, 200, 2},    {226, 28, 28},  {227, 28, 28},  {228, 28, 28},  {229, 28, 28},  {230, 28, 28},
        {231, 500, 19},   {232, 500, 18}, {233, 68, 68},  {234, 68, 68},  {235, 68, 68},  {236, 68, 68},
        {237, 68, 68},    {238, 68, 68},
    };
    for (const auto& size : sizes) {
        CImage picture;
        // Every listed resource must load as a PNG of the listed size, with alpha.
        EXPECT_TRUE(LoadPngResource(picture, image, size[0], 0)) << size[0];
        EXPECT_EQ(picture.Width(), size[1]) << size[0];
        EXPECT_EQ(picture.Height(), size[2]) << size[0];
        EXPECT_TRUE(picture.HasAlpha()) << size[0];
    }
    CImage bitmap;
    // For resource 220 the loader returns false yet still fills the image, so the return value
    // tells a PNG from a bitmap.
    EXPECT_FALSE(LoadPngResource(bitmap, image, 220, 0)) << "220 is a plain bitmap";
    EXPECT_FALSE(bitmap.IsNull());
    FreeLibrary(image);
}

TEST(LauncherImage, MenusOfTheGameWindowAndTheTray) {
    HMODULE image = LoadLibraryExW(kLauncher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    struct Item {
        int menu, id;
        const wchar_t* text;
    } items[] = {{149, 32774, L"刷新"}, {149, 32776, L"开机启动"}, {149, 32778, L"清理缓存"},
                 {156, 32781, L"打开"}, {156, 32782, L"退出"}};
    for (const auto& item : items) {
        HMENU menu = LoadMenuW(image, MAKEINTRESOURCEW(item.menu));
        ASSERT_NE(menu, nullptr) << item.menu;
        wchar_t text[64] = {};
        // The items sit in the menu's first popup and are looked up by command id.
        GetMenuStringW(GetSubMenu(menu, 0), item.id, text, 64, MF_BYCOMMAND);
        EXPECT_STREQ(text, item.text) << item.id;
        DestroyMenu(menu);
    }
    FreeLibrary(image);
}

// The launcher uses the prefix's real per-user data folder; each test starts it empty.
class LauncherProcess : public ::testing::Test {
protected:
    void SetUp() override {
        OverrideFoldersForTesting(L"", L"");
        dataDir_ = GetUserDataDir();
        // The data folder path ends in a separator, which is cut off before the tree is deleted;
        // deleting in both SetUp and TearDown means each test starts without a folder left by an
        // earlier run.
        DeleteDirectoryTree(ForwardSlashes(dataDir_.substr(0, dataDir_.size() - 1)));
    }
    void TearDown() override { DeleteDirectoryTree(ForwardSlashes(dataDir_.substr(0, dataDir_.size() - 1))); }

    bool Start(const std::wstring& arguments) {
        // The program path is quoted as the first token, so each argument string must begin with
        // its own space, as every case does.
        std::wstring commandLine = L"\"" + kLauncher + L"\"" + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        // process_ keeps both handles until WaitForExit closes them, so each Start needs one
        // WaitForExit.
        return CreateProcessW(kLauncher.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != FALSE;
    }

    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    };

    // Called for each top-level window; it keeps those that belong to the launched process and
    // carry the launcher's class name, and returns TRUE so the enumeration goes on.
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
    DWORD WaitForExit(bool* sawVisibleWindow = nullptr) {
        // kHangMs bounds the whole wait, and the loop polls every 20 ms.
        const ULONGLONG deadline = GetTickCount64() + kHangMs;
        while (WaitForSingleObject(process_.hProcess, 20) == WAIT_TIMEOUT) {
            // Windows are checked only at each poll, so a window shown and hidden again between
            // two polls can go unseen.
            if (sawVisibleWindow)
                for (HWND window : Windows()) *sawVisibleWindow |= IsWindowVisible(window) != FALSE;
            if (GetTickCount64() > deadline) {
                // A launcher that hangs is ended with code 99 and the test fails, so later tests
                // do not run alongside it.
                TerminateProcess(process_.hProcess, 99);
                ADD_FAILURE() << "the launcher did not end by itself";
                break;
            }
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        // Both handles are closed here, so process_ must not be used again until the next Start.
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        return code;
    }

    bool WaitForVisibleWindows(size_t count) {
        return WaitUntil([&] {
            size_t visible = 0;
            for (HWND window : Windows()) {
                RECT frame;
                GetWindowRect(window, &frame);
                // A window moved far to the left is off screen and is not counted as shown.
                visible += IsWindowVisible(window) && frame.left > -2000;
            }
            return visible >= count;
        });
    }

    std::wstring dataDir_;
    PROCESS_INFORMATION process_{};
};

TEST_F(LauncherProcess, NormalStartShowsItsWindowsAndClosingEndsWithZero) {
    ASSERT_TRUE(Start(L""));
    EXPECT_TRUE(WaitForVisibleWindows(2));
    // By the time two windows show, the ini file already holds a run count of 1 and an install
    // time.
    EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", 0, dataDir_ + L"Ferry.ini"), 1);
    EXPECT_FALSE(ReadIniString(L"Install", L"InstallTime", L"", dataDir_ + L"Ferry.ini").empty());
    // Closing every window must end the process with code 0.
    for (HWND window : Windows()) PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0u);
}

TEST_F(LauncherProcess, StartsTheIconAnimationProgramWhenPresent) {
    // The stub is copied under the name the launcher looks for; a .log file beside it is taken as
    // the sign that the launcher started it.
    const std::wstring stub = dataDir_ + L"viruRazuvoz.exe";
    CreateDirectories(dataDir_);
    ASSERT_TRUE(CopyFileW((BinDir() + L"kf_stub.exe").c_str(), stub.c_str(), FALSE));
    ASSERT_TRUE(Start(L""));
    EXPECT_TRUE(WaitForVisibleWindows(2));
    EXPECT_TRUE(WaitUntil([&] { return FileExists(stub + L".log"); }));
    for (HWND window : Windows()) PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0u);
}

TEST_F(LauncherProcess, WindowlessModesEndByThemselvesWithZero) {
    struct Case {
        const wchar_t* arguments;
        int runCount;
    } cases[] = {{L" /ShowDeskTop", 0}, {L" /setupsucc", 0}, {L" /uninstallsucc", 1}};
    for (auto& c : cases) {
        ASSERT_TRUE(Start(c.arguments));
        bool sawVisible = false;
        EXPECT_EQ(WaitForExit(&sawVisible), 0u) << c.arguments;
        EXPECT_FALSE(sawVisible) << c.arguments;
        EXPECT_EQ(ReadIniInt(L"Common", L"RunCount", 0, dataDir_ + L"Ferry.ini"), c.runCount) << c.arguments;
        // Clearing the data folder between cases lets each run count start from nothing; the
        // fixture calls TearDown once more at the end.
        TearDown();
    }
}

// Points this prefix's system proxy at `server` for as long as it lives (loopback addresses go direct),
// as a user behind a proxy would have it: the launcher's requests to its built-in hosts then reach it.
class SystemProxy {
public:
    explicit SystemProxy(const std::wstring& server) {
        // The values go under the current user's Internet Settings key, and the override list
        // sends loopback hosts direct.
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        DWORD on = 1;
        RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        Set(L"ProxyServer", server);
        Set(L"ProxyOverride", L"127.0.0.1;localhost;<local>");
    }
    // The destructor deletes the three values, so the proxy setting is gone once the object is
    // destroyed.
    ~SystemProxy() {
        for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride"}) RegDeleteValueW(key_, name);
        RegCloseKey(key_);
    }

private:
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    void Set(const wchar_t* name, const std::wstring& value) {
        RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    HKEY key_ = nullptr;
};

TEST_F(LauncherProcess, ReportStartsSendOneRequestAndEndWithZeroWhetherTheServiceAnswersOrNot) {
    struct Case {
        const wchar_t* arguments;
        const char* ext1;
    } cases[] = {{L" /setupsucc", "&ext_1=2&"}, {L" /uninstallsucc", "&ext_1=6&"}};
    for (bool serviceUp : {true, false}) {
        // With the service down, the proxy points at port 1 on loopback, and no request is
        // expected in the server's record.
        SystemProxy proxy(serviceUp ? L"127.0.0.1:" + std::to_wstring(OperatorPort()) : L"127.0.0.1:1");
        for (const Case& c : cases) {
            ASSERT_TRUE(Start(c.arguments));
            bool sawVisible = false;
            EXPECT_EQ(WaitForExit(&sawVisible), 0u) << c.arguments;
            EXPECT_FALSE(sawVisible) << c.arguments;
            const std::wstring guid = ReadIniString(L"Install", L"GUID", L"", dataDir_ + L"Ferry.ini");
            // The install GUID in the ini file has 32 characters; the request carries it as ext_4,
            // and that picks this run's request out of the server's record.
            ASSERT_EQ(guid.size(), 32u);
            const auto requests = ServerRequests("&ext_4=" + std::string(guid.begin(), guid.end()) + "&");
            if (serviceUp) {
                ASSERT_EQ(requests.size(), 1u) << c.arguments;
                const std::string url = requests[0]["path"].asString();
                EXPECT_NE(url.find("/controller/istat.controller.php?item=5270kqm3x8&"), std::string::npos) << url;
                // The ext_1 value tells the two report modes apart.
                EXPECT_NE(url.find(c.ext1), std::string::npos) << url;
            } else {
                EXPECT_TRUE(requests.empty());
            }
            // Clears the data folder before the next start.
            TearDown();
        }
    }
}

}  // namespace
