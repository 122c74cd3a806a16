// Once per start: is a newer launcher published, and if so hand over to the upgrader.
#pragma once

#include <string>

// Queues the version ini download (first call of the process only).
void StartVersionCheck();
// Decides from the downloaded version ini; may ask the user, hide the windows and fetch the upgrader.
void CheckVersion(const std::wstring& versionIniPath);
// Starts the downloaded upgrader (elevated when this process is not) and ends the launcher.
void RunUpgrader(const std::wstring& upgraderPath);
