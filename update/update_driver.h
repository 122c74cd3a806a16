// The resource update from the game-login URL to the game launch, repair, and the application's
// download callback.
#pragma once

#include <string>

#include "net/download_task.h"

void StartResourceUpdate(bool debug, const std::wstring& loadInfo);
void RepairGame();
void OnMiniverIni(const std::wstring& path);
void ManifestStep(const std::wstring& path);
void UpdateComplete();

// The application's download callback: routes every event by the task's tag.
int OnDownloadEvent(DownloadTask* task, int event, int a, int b);
