#include "update/update_driver.h"

#include <windows.h>
#include <shlwapi.h>


#include "base/core/text.h"
#include "base/core/web_url.h"
#include "base/log.h"
#include "base/folders.h"
#include "base/profile.h"
#include "base/unique_handle.h"
#include "update/core/manifest_format.h"
#include "update/core/mirror_list.h"
#include "update/core/path_safety.h"
#include "update/core/version_rules.h"
#include "net/download_tags.h"
#include "update/file_io.h"
#include "update/manifest_file.h"
#include "update/package_file.h"
#include "update/signed_objects.h"
#include "update/game_client.h"
#include "update/heal_repair.h"
#include "update/update_requests.h"
#include "update/update_session.h"
#include "update/update_ui.h"
#include "update/version_check.h"
#include "update/version_files.h"

namespace {

const wchar_t* ExeSection() { return Session().debugClient ? L"exeD" : L"exe"; }

// A version the miniver ini gives that cannot name its server object stops the update like a missing
// miniver ini, and lets the player try again.
void StopForBadVersions() { StopUpdate(Fail(L"获取版本信息失败", L"Error")); }

// Whether a version text from the server names a file of ours: long enough for its tag, and a tag that
// is one plain file name ("/../.." would reach outside the game folder).
template <typename NameOf>
bool NamesAFile(const std::wstring& version, NameOf nameOf) {
    return version.size() >= 4 && IsSafeFileName(nameOf(version));
}

// Whether the client folder holds two files whose names contain "manifest".
bool HasTwoManifests() {
    int seen = 0;
    ForEachEntry(Session().clientDir, [&](const std::wstring& name, unsigned long) {
        if (!IsTemporaryName(name) && name.find(L"manifest") != std::wstring::npos) ++seen;
        return seen < 2;
    });
    return seen >= 2;
}

void OnProgress(DownloadTask& task, int contentLength, int bytes) {
    UpdateSession& session = Session();
    UpdateState& state = session.state;
    if (task.tag == DT_FILE || task.tag == DT_FILE_SPECIAL) {
        std::lock_guard<std::mutex> hold(session.progressLock);
        const int64_t transferred = state.AddTransferred(bytes);
        const int64_t total = state.totalToFetch.load();
        if (total > 0) ReportProgress(static_cast<float>(static_cast<double>(transferred) / static_cast<double>(total)));
    } else if (task.tag == DT_PACKAGE) {
        PackageBodyArrived(task);
        state.AddTransferred(bytes);
        // The length travels as the callback's int: a package over 2 GiB arrives negative. The share is
        // of the body in place, so a package continued after a restart starts where it stopped.
        const double length = static_cast<double>(static_cast<uint32_t>(contentLength));
        if (contentLength != 0) ReportProgress(static_cast<float>(static_cast<double>(task.bodyBytes) / length));
    }
}

void OnFileDone(DownloadTask& task, int index) {
    UpdateState& state = Session().state;
    ManifestFile* manifest = state.current[index].get();
    if (manifest && (task.toMemory ? manifest->StoreEntryPayload(task.memoryBody, task.savePath)
                                   : manifest->StoreFetchedEntry(task.savePath)))
        state.FinishManifest(index);
    ReportStatus(task.extra);
}

// What the player is told when a download of the update fails; the version ini's failure only the log hears.
Failure DownloadFailure(const DownloadTask& task, int result) {
    const unsigned long code = task.systemError;
    const std::wstring codeAndPath = FormatText(L"%d , %ls", result, TargetOfFetch(task.savePath).c_str());
    switch (task.tag) {
    case DT_UPGRADER: return Fail(L"下载升级程序失败，请稍后重试！", L"升级提醒", code);
    case DT_VER_JS: return Fail(L"获取JS版本信息失败", L"Error", code);
    case DT_BETA_VER: return Fail(L"获取版本文本信息失败", L"Error", code);
    case DT_MINIVER_INI: return Fail(L"获取版本信息失败", L"Error", code);
    case DT_MANIFEST: return Fail(L"获取Manifest文件失败", L"Error", code);
    case DT_MANIFEST_SPECIAL: return Fail(L"获取ManifestSpecial文件失败", L"Error", code);
    case DT_FILE:
    case DT_FILE_SPECIAL: return Fail(codeAndPath, L"下载文件失败", code);
    case DT_PACKAGE: return Fail(codeAndPath, L"下载Package文件失败", code);
    case DT_VERSION_INI: return Fail(L"no version check: " + codeAndPath, L"", code);
    default: return Fail(L"not fetched: " + codeAndPath, L"", code);
    }
}

void OnPackage(const DownloadTask& task) {
    StepClock& steps = Session().steps;
    steps.End(UpdateStep::PackageDownload);
    steps.Begin(UpdateStep::PackageInstall);
    const bool installed = InstallStagedPackage(task.savePath);
    steps.End(UpdateStep::PackageInstall);
    if (installed) UpdateComplete();
}

// A download that failed or was refused: the upgrader's brings the launcher's windows back.
void Refuse(int tag, const Failure& failure) {
    if (tag == DT_UPGRADER) return UpgradeFailed(failure);
    ReportFailure(failure);
}

// A finished download, taken up by the step it was asked for.
void GoOn(DownloadTask& task) {
    switch (task.tag) {
    case DT_VERSION_INI: CheckVersion(task.savePath); break;
    case DT_UPGRADER: RunUpgrader(task.savePath); break;
    case DT_VER_JS: OnVerJs(task.savePath); break;
    case DT_BETA_VER: OnBetaVer(task.savePath); break;
    case DT_MINIVER_INI: OnMiniverIni(task.savePath); break;
    case DT_MANIFEST:
    case DT_MANIFEST_SPECIAL: LoadFromDownload(task.memoryBody, task.savePath, task.tag == DT_MANIFEST ? 0 : 1); break;
    case DT_FILE:
    case DT_FILE_SPECIAL: OnFileDone(task, task.tag == DT_FILE ? 0 : 1); break;
    case DT_PACKAGE: OnPackage(task); break;
    default: break;
    }
}

void OnSignature(const DownloadTask& signature, int result) {
    DownloadTask object;
    Failure failure;
    if (TakeSignedObject(signature, result, object, failure)) return GoOn(object);
    if (failure.Failed()) Refuse(object.tag, failure);
}

void OnFinished(DownloadTask& task, int result) {
    if (task.tag == DT_SIGNATURE) return OnSignature(task, result);
    if (task.tag == DT_PACKAGE) EndPackageDownload(result == DL_OK);
    if (result == DL_REFUSED) return;  // the refusal has told the player why
    if (result != DL_OK) return Refuse(task.tag, DownloadFailure(task, result));
    if (NeedsSignature(task.tag)) return AwaitSignature(task);
    GoOn(task);
}

// A file's body that is not what its manifest publishes is refused: the downloader tries again, and
// failing that the file is a failed download.
int OnReceived(const DownloadTask& task) {
    if (task.tag != DT_FILE && task.tag != DT_FILE_SPECIAL) return 0;
    const auto& manifest = Session().state.current[task.tag == DT_FILE ? 0 : 1];
    return manifest && !manifest->Accepts(task.memoryBody, task.savePath) ? 1 : 0;
}

const wchar_t kMirrorSection[] = L"Update";
const wchar_t kMirrorKey[] = L"Hosts";

// The hosts of the repair link, else those of this start's last game-login, else those the last
// game-login that brought the manifests up to date used, when they read as plain addresses.
std::vector<std::wstring> RepairHosts(const std::wstring& repairUrl) {
    std::vector<std::wstring> hosts = HostsFromFip(GetQueryValue(repairUrl, L"f_ip"));
    if (hosts.empty()) hosts = Session().hostList;
    if (!hosts.empty()) return hosts;
    const std::wstring stored = ReadIniString(kMirrorSection, kMirrorKey, L"");
    hosts = MirrorsFromText(stored);
    if (!stored.empty())
        Log(hosts.empty() ? L"repair: the stored download hosts are not plain addresses, not used"
                          : L"repair: from the download hosts the last update used");
    return hosts;
}

}  // namespace

int OnUpdateDownloadEvent(DownloadTask* task, int event, int a, int b) {
    if (event == DL_EVENT_RECEIVED) return OnReceived(*task);
    // The package's body is refused before it is written when the volume cannot hold it.
    if (event == DL_EVENT_BODY) return task->tag == DT_PACKAGE && !StartPackageBody(*task) ? 1 : 0;
    if (event == DL_EVENT_PROGRESS) OnProgress(*task, a, b);
    if (event == DL_EVENT_FINISHED) {
        OnFinished(*task, a);
        if (task->tag == DT_FILE || task->tag == DT_FILE_SPECIAL) OnHealFileEnded();
    }
    return 0;
}

void StartResourceUpdate(bool debug, const std::wstring& loadInfo) {
    UpdateSession& session = Session();
    if (session.repairing) return;
    // One update at a time: the workers of a running one use the manifests a second would replace.
    bool idle = false;
    if (!session.updating.compare_exchange_strong(idle, true)) return;
    session.loadInfo = loadInfo;
    session.debugClient = debug;
    session.clientDir = session.config.baseDir + (debug ? session.debugDir : session.releaseDir);
    session.state.ResetUpdateState();
    session.steps.Reset();
    session.steps.Begin(UpdateStep::Whole);
    session.steps.Begin(UpdateStep::VersionFiles);
    session.hostList = HostsFromFip(GetQueryValue(loadInfo, L"f_ip"));
    // The game-login URL's query carries the account and the host list: only its page is logged.
    Log(FormatText(L"update: %ls, from %ls, %d download hosts", debug ? L"debug" : L"release",
                   LoggableUrl(loadInfo).c_str(), static_cast<int>(session.hostList.size())));
    if (session.hostList.empty()) return StopForBadVersions();
    const std::wstring miniver = GetQueryValue(loadInfo, L"miniver");
    if (!miniver.empty()) RequestMiniverIni(miniver);
    else RequestVerJs(GetQueryValue(loadInfo, L"ver"));
    RequestBetaVer();
}

void OnMiniverIni(const std::wstring& path) {
    Session().steps.End(UpdateStep::VersionFiles);
    Session().resInfoVersion = ReadIniString(L"res", L"resinfover", L"", path);
    if (HasTwoManifests()) return ManifestStep(path);
    const std::wstring pack = ReadIniString(ExeSection(), L"pack", L"", path);
    if (!NamesAFile(pack, PackageName)) return StopForBadVersions();
    Log(L"update: no stored manifests, the full package " + PackageName(pack));
    RequestPackage(pack);
}

void ManifestStep(const std::wstring& path) {
    UpdateSession& session = Session();
    UpdateState& state = session.state;
    const std::wstring versions[2] = {ReadIniString(ExeSection(), L"manifest1", L"", path),
                                      ReadIniString(ExeSection(), L"manifest2", L"", path)};
    std::wstring names[2];
    bool present[2];
    for (int i = 0; i < 2; ++i) {
        if (!NamesAFile(versions[i], [i](const std::wstring& v) { return ManifestPrefix(i) + TagOf(v); }))
            return StopForBadVersions();
        names[i] = ManifestPrefix(i) + TagOf(versions[i]);
        present[i] = PathFileExistsW((session.clientDir + names[i]).c_str()) != FALSE;
    }
    state.pendingManifests = 0;
    Log(L"update: manifests " + names[0] + (present[0] ? L" (stored), " : L" (to fetch), ") + names[1] +
        (present[1] ? L" (stored)" : L" (to fetch)"));
    if (present[0] && present[1]) return UpdateComplete();
    if (IsGameRunning()) return StopUpdate(Fail(L"游戏正在运行不能进行更新操作！", L"Warning"));
    for (int i = 0; i < 2; ++i)
        if (present[i]) state.SetBytesToFetch(i, 0);
    state.pendingManifests = state.manifestsToCompare = int(!present[0]) + int(!present[1]);
    session.steps.Begin(UpdateStep::Manifests);
    const std::wstring serverFolder = session.debugClient ? L"zuDebug/" : L"zuRelease/";
    for (int i = 0; i < 2; ++i)
        if (!present[i])
            DownloadToMemory(i == 0 ? DT_MANIFEST : DT_MANIFEST_SPECIAL, session.clientDir + names[i], L"",
                             serverFolder + names[i]);
}

void UpdateComplete() {
    Session().steps.End(UpdateStep::FileUpdates);
    // The stored manifests are current now: a later repair without a link fetches from these hosts.
    WriteIniString(kMirrorSection, kMirrorKey, MirrorListText(Session().hostList));
    Log(L"update: the resources are in place");
    LaunchGame();
}

void RepairGame(const std::wstring& repairUrl) {
    UpdateSession& session = Session();
    // Never beside an update: its workers write into the folder a repair deletes.
    if (session.updating || session.repairing) return;
    if (IsGameRunning()) return ReportFailure(Fail(L"游戏正在运行不能进行修复操作！", L"Warning"));
    session.repairing = true;
    if (StartHealRepair(RepairHosts(repairUrl))) return;
    const unsigned long error = DeleteDirectoryTree(session.gameDir.substr(0, session.gameDir.size() - 1));
    session.repairing = false;
    if (error == 0) return Log(L"repair: the game folder is removed");
    LogFailure(Fail(L"repair: the game folder was not removed whole", L"", error));
}
