// Ferry.ini and other profile files, and the run-at-logon registry value.
#pragma once

#include <string>

// An empty `file` means the per-user data folder's "Ferry.ini". Values come back cut at 259 characters.
std::wstring ReadIniString(const std::wstring& section, const std::wstring& key, const std::wstring& fallback,
                           const std::wstring& file = std::wstring());
int ReadIniInt(const std::wstring& section, const std::wstring& key, int fallback,
               const std::wstring& file = std::wstring());
void WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file = std::wstring());

// HKCU\...\Run "Duskreach" = "\"<launcher path>\" /autorun".
void SetAutorun(bool on);
bool IsRunAtLogon();
