// Once per start: is a newer launcher published, and if so hand over to the upgrader.
#pragma once

#include <string>

#include "base/core/failure.h"

// Queues the version ini download (first call of the process only).
void StartVersionCheck();
// Decides from the downloaded version ini; may ask the user, hide the windows and fetch the upgrader.
void CheckVersion(const std::wstring& versionIniPath);
// Starts the downloaded upgrader (elevated when this process is not) and ends the launcher; when it
// cannot start, the failure's message.
void RunUpgrader(const std::wstring& upgraderPath);
// The hand-over did not happen: the launcher's windows come back with the failure's message.
void UpgradeFailed(const Failure& failure);
