// The resource update from the game-login URL to the game launch, repair, and the download callback of
// the update's requests.
#pragma once

#include <string>

#include "net/download_task.h"

void StartResourceUpdate(bool debug, const std::wstring& loadInfo);
// Heals the game folder when the stored manifests name every file by its digest and a download host is
// known (from `repairUrl`'s "f_ip", else this start's last game-login's, else those Ferry.ini keeps from
// the last update that brought the manifests up to date); otherwise deletes it for the next start to
// install afresh.
void RepairGame(const std::wstring& repairUrl = L"");
void OnMiniverIni(const std::wstring& path);
void ManifestStep(const std::wstring& path);
void UpdateComplete();

// Every event of the update's downloads (tags 0, 1 and 8 to 15), routed by the task's tag.
int OnUpdateDownloadEvent(DownloadTask* task, int event, int a, int b);
