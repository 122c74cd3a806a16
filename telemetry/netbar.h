// Whether the launcher runs in an internet café: traces of known café management products.
#pragma once

// The code of the first product whose registry key or process is found, in a fixed order; -1 for none.
int DetectNetbar();

// Whether `subKey` of HKEY_LOCAL_MACHINE opens for querying in the 32-bit registry view, passed to the
// registry as it is.
bool RegistryKeyExists(const wchar_t* subKey);

// Whether a process whose executable file name is exactly `exeName` runs (case-sensitive).
bool ProcessRunning(const wchar_t* exeName);
