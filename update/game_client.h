// Starting the game client with the player's login data, and finding out whether it runs.
#pragma once

#include <string>

// Shows full progress, asks the token service for the pay URL (on the download worker it runs on), then
// starts the client and closes the launcher on the UI thread.
void LaunchGame();

// Starts `exePath` with the client's parameters ("open", then "cmd" when that fails).
void StartClient(const std::wstring& exePath, const std::wstring& resTag, const std::wstring& loadInfo,
                 const std::string& payUrlNarrow);

// Whether a process named exactly "zu.exe" runs.
bool IsGameRunning();
