/*
 * Implements RoadTest. The constructor waits out any running zu.exe, points the launcher's hosts
 * at the reference operator, builds a fresh application object with a hidden login window, and
 * creates a server folder named from the test's marker. Tests then Publish a game into that folder
 * through kf_publish.exe, start an update, and drive the message loop through RunLoop or Pump;
 * RunUpdate also waits for the stub client's log line. The destructor drops the application
 * object, unregisters its window class, clears the host override and deletes the server folder, in
 * that order.
 */
#include "tests/win/road_fixture.h"

#include <tlhelp32.h>

#include <cwchar>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "update/game_client.h"
#include "app/launcher.h"
#include "update/update_driver.h"
#include "tests/win/operator_client.h"

// Widens each char on its own, so only ASCII text keeps its meaning.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string HostName(const ::testing::TestParamInfo<Host>& info) { return info.param == Host::kNginx ? "nginx" : "operator"; }

namespace {

std::wstring OperatorRoot() {
    // When KF_OPERATOR_ROOT is unset the root is empty, and the server folder then begins with a
    // backslash.
    const char* root = std::getenv("KF_OPERATOR_ROOT");
    return root ? Wide(root) : std::wstring();
}

// Closes the login window when a test's update runs too long.
bool g_timedOut = false;
// Called from the thread's message loop when the timer expires. The timer is killed first so it
// fires only once, and g_timedOut tells RunLoop to report -1 after the window is closed.
void CALLBACK OnTimeout(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_timedOut = true;
    App().formLogin.Close();
}

}  // namespace

PublishVersions SecondVersions() {
    PublishVersions v2;
    v2.pack = "pack00000002";
    v2.manifest1 = "main00000003";
    v2.manifest2 = "plus00000004";
    return v2;
}

void RoadTest::WaitForNoClient() {
    // Polls at most 200 times at 25 ms, about five seconds, before ending whatever is left.
    for (int i = 0; i < 200 && IsGameRunning(); ++i) Sleep(25);
    // A client whose starter was killed while creating it can hang half-made under wine: end it.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // The comparison is case-sensitive, so an executable named with different casing is left
        // alone.
        if (std::wcscmp(entry.szExeFile, L"zu.exe") != 0) continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (process) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
}

RoadTest::RoadTest() {
    WaitForNoClient();
    const std::wstring host = Wide(OperatorHostPath(""));
    OverrideHostsForTesting(host);
    Restart();
    marker_ = UniqueMarker().substr(3);  // "t<pid>-<n>"
    serverFolder_ = OperatorRoot() + L"\\" + Wide(marker_) + L"\\";
    CreateDirectories(serverFolder_);
}

RoadTest::~RoadTest() {
    // The application object goes first, so its windows are gone before their class is
    // unregistered.
    app_.reset();
    UnregisterClassW(L"KivoFerryRoad", GetModuleHandleW(nullptr));
    OverrideHostsForTesting(L"");
    // serverFolder_ ends in a backslash; that last character is cut off before the path is passed
    // on with forward slashes.
    DeleteDirectoryTree(ForwardSlashes(serverFolder_.substr(0, serverFolder_.size() - 1)));
}

void RoadTest::Restart() {
    NewModule();
    // When the first creation fails, the window class is registered and creation is tried once
    // more.
    if (!app_->formLogin.CreateWindowOnly()) {
        RegisterWindowClass();
        app_->formLogin.CreateWindowOnly();
    }
}

void RoadTest::RestartWithWindows() {
    NewModule();
    RegisterWindowClass();
    ShowLauncherForms();
}

void RoadTest::NewModule() {
    app_.reset();
    // The old login window's end posted a WM_QUIT that must not end the next loop.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    app_ = std::make_unique<CGlobalModule>(ModuleSetup::FromProcess());
    app_->settings.instance = GetModuleHandleW(nullptr);
    wcscpy(app_->settings.title, L"Kivo游戏微端");
    wcscpy(app_->settings.windowClass, L"KivoFerryRoad");
}

void RoadTest::Serve(const std::wstring& relative, const std::string& content) {
    const std::wstring path = serverFolder_ + relative;
    CreateDirectories(path.substr(0, path.rfind(L'\\')));
    WriteFileBytes(path, content);
}

void RoadTest::Publish(const std::map<std::wstring, std::string>& files, const PublishVersions& versions, bool debug) {
    // Each call gets a fresh game folder named from the tick count modulo 100000, so two Publish
    // calls in one test normally write to separate folders.
    const std::wstring game = work_.Path() + FormatText(L"game%d\\", static_cast<int>(GetTickCount() % 100000));
    published_ = files;
    const std::string stub = ReadFileBytes(BinFolder() + L"kf_stub.exe");
    // Both build folders get the stub as zu.exe, replacing any zu.exe given in files, and
    // published_ keeps both so that ExpectInstalled checks them too.
    published_[L"zuRelease\\zu.exe"] = stub;
    published_[L"zuDebug\\zu.exe"] = stub;
    for (const auto& [relative, content] : published_) {
        const std::wstring path = game + relative;
        CreateDirectories(path.substr(0, path.rfind(L'\\')));
        WriteFileBytes(path, content);
    }
    // The "." after each folder keeps that folder's final backslash from escaping the closing
    // quote on the command line.
    const std::wstring arguments = L"--game \"" + game + L".\" --out \"" + serverFolder_ + L".\" --resinfover " +
                                   Wide(versions.resInfo) + L" --pack " + Wide(versions.pack) + L" --manifest1 " +
                                   Wide(versions.manifest1) + L" --manifest2 " + Wide(versions.manifest2) +
                                   L" --special *.dat --miniver \"" + serverFolder_ + L"miniver_v" +
                                   Wide(versions.pack) + L".ini\"" + (debug ? L" --debug" : L"") + publishOptions_;
    // Before the publisher runs, which signs it with the rest when it is given a key.
    Serve(L"swf\\config_as\\betaVer.txt", "beta-:2741");
    ASSERT_EQ(RunBuiltProgram(L"kf_publish.exe", arguments), 0u);
}

std::wstring RoadTest::LoginUrl(const std::string& extra) const {
    // The download host is nginx's address once DownloadFromNginx has been called, otherwise the
    // operator's, and in both cases it is followed by this test's marker folder.
    const std::string host = nginx_ ? nginx_->HostPath("/" + marker_) : OperatorHostPath("/" + marker_);
    return L"http://127.0.0.1/game?loginType=100&f_ip=" + Wide(host) + Wide(extra);
}

void RoadTest::DownloadFromNginx() { nginx_ = std::make_unique<NginxServer>(); }

std::vector<Json::Value> RoadTest::DownloadRequests(const std::string& part) const {
    return nginx_ ? nginx_->Requests(part) : ServerRequests(part);
}

void RoadTest::ExpectInstalled(bool debug) {
    for (const auto& [relative, content] : published_) {
        // Skips the other build's folder: a release check skips every zuDebug entry, and a debug
        // check skips every zuRelease entry.
        if (relative.rfind(debug ? L"zuRelease" : L"zuDebug", 0) == 0) continue;
        EXPECT_TRUE(ReadFileBytes(GameFolder() + relative) == content) << std::string(relative.begin(), relative.end());
    }
}

std::wstring RoadTest::RepairUrl() const {
    return L"http://127.0.0.1/game?loginType=4&f_ip=" + Wide(OperatorHostPath("/" + marker_));
}

std::map<std::wstring, std::string> FolderContents(const std::wstring& folder) {
    std::map<std::wstring, std::string> contents;
    ForEachEntry(folder, [&](const std::wstring& name, unsigned long attributes) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (auto& [below, bytes] : FolderContents(folder + name + L"\\"))
                contents[name + L"\\" + below] = std::move(bytes);
        } else {
            contents[name] = ReadFileBytes(folder + name);
        }
        return true;
    });
    return contents;
}

int RoadTest::RunLoop() {
    // With no login window left there is nothing to run: the result is -1 only if an earlier
    // timeout closed the window, and 0 otherwise.
    if (!IsWindow(app_->formLogin.GetHwnd())) return g_timedOut ? -1 : 0;
    g_timedOut = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, kHangMs, &OnTimeout);
    const int code = RunMessageLoop();
    KillTimer(nullptr, timer);
    return g_timedOut ? -1 : code;
}

bool RoadTest::RunUpdate(const std::wstring& loginUrl, bool debug) {
    g_timedOut = false;
    // The log size is taken before the start, so ClientLog waits for a line added by this run
    // rather than one left by an earlier run.
    const size_t logged = ReadFileBytes(ClientLogPath(debug)).size();
    StartResourceUpdate(debug, loginUrl);
    // Success needs both a normal end of the loop and a closed window; a run that times out
    // returns -1 and counts as not started.
    const bool started = RunLoop() == 0 && !IsWindow(app_->formLogin.GetHwnd());
    // The stub client records its command line and ends; later steps must not find it running.
    if (started) {
        ClientLog(debug, logged);
        WaitForNoClient();
    }
    return started;
}

bool RoadTest::RunUntilMessage(const std::wstring& loginUrl) {
    const size_t before = boxes_.Shown().size();
    StartResourceUpdate(false, loginUrl);
    return Pump([&] { return boxes_.Shown().size() > before; });
}

bool RoadTest::Pump(const std::function<bool()>& done) { return PumpUntil(done); }

std::wstring RoadTest::ClientLogPath(bool debug) const {
    return GameFolder() + (debug ? L"zuDebug" : L"zuRelease") + L"\\zu.exe.log";
}

std::string RoadTest::ClientLog(bool debug, size_t after) {
    std::string log;
    // The stub writes its line in one piece, but the file exists a moment before it does.
    WaitUntil([&] {
        log = ReadFileBytes(ClientLogPath(debug));
        return log.size() > after && log.back() == '\n';
    });
    return log;
}

std::wstring RoadTest::GameFolder() const {
    std::wstring folder = app_->update->gameDir;
    // gameDir may hold forward slashes; the result uses backslashes so it can be joined with the
    // backslash-separated relative paths.
    return ReplaceAll(folder, L"/", L"\\");
}
