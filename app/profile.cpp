/*
 * Reads and writes the launcher's INI settings and its per-user logon entry. The three INI helpers
 * pass an empty file name through ProfilePath, which turns it into Ferry.ini in the user data
 * folder, so callers name a file only for other profiles. SetRunAtLogon and IsRunAtLogon share one
 * value under the current user's Run key: the first writes or deletes it, the second only checks
 * that it exists.
 */
#include "app/profile.h"

#include <windows.h>

#include "app/core/text.h"
#include "app/folders.h"
#include "app/unique_handle.h"

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"Duskreach";

std::wstring ProfilePath(const std::wstring& file) { return file.empty() ? GetUserDataDir() + L"Ferry.ini" : file; }

}  // namespace

std::wstring ReadIniString(const std::wstring& section, const std::wstring& key, const std::wstring& fallback,
                           const std::wstring& file) {
    wchar_t buffer[260] = {};
    // Values longer than 259 characters come back cut to fit the 260-character buffer.
    GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback.c_str(), buffer, 260, ProfilePath(file).c_str());
    return buffer;
}

int ReadIniInt(const std::wstring& section, const std::wstring& key, int fallback, const std::wstring& file) {
    return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), fallback, ProfilePath(file).c_str()));
}

void WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file) {
    WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ProfilePath(file).c_str());
}

void SetRunAtLogon(bool on) {
    UniqueRegKey key;
    if (RegCreateKeyW(HKEY_CURRENT_USER, kRunKey, key.put()) != ERROR_SUCCESS) return;
    if (!on) {
        RegDeleteValueW(key.get(), kRunValue);
        return;
    }
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // Quoting the program path keeps a path with spaces as one argument, and the system starts it
    // with /autorun at logon.
    const std::wstring data = FormatText(L"\"%ls\" %ls", program, L"/autorun");
    RegSetValueExW(key.get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

bool IsRunAtLogon() {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return false;
    return RegQueryValueExW(key.get(), kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}
