#include "base/profile.h"

#include <windows.h>

#include "base/core/text.h"
#include "base/folders.h"
#include "base/unique_handle.h"

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"Duskreach";

// Empty when the user has no data folder: nothing is then read or written, never a file named by a
// relative path (the system would take it from the Windows folder).
std::wstring ProfilePath(const std::wstring& file) {
    if (!file.empty()) return file;
    const std::wstring folder = GetUserDataDir();
    return folder.empty() ? folder : folder + L"Ferry.ini";
}

}  // namespace

std::wstring ReadIniString(const std::wstring& section, const std::wstring& key, const std::wstring& fallback,
                           const std::wstring& file) {
    const std::wstring path = ProfilePath(file);
    if (path.empty()) return fallback.substr(0, 259);
    wchar_t buffer[260] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback.c_str(), buffer, 260, path.c_str());
    return buffer;
}

int ReadIniInt(const std::wstring& section, const std::wstring& key, int fallback, const std::wstring& file) {
    const std::wstring path = ProfilePath(file);
    if (path.empty()) return fallback;
    return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), fallback, path.c_str()));
}

void WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file) {
    const std::wstring path = ProfilePath(file);
    if (!path.empty()) WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

// Each call asks for the least access it needs: a policy or a security product may refuse more.
void SetAutorun(bool on) {
    const std::wstring program = on ? GetModulePath() : std::wstring();
    if (on && program.empty()) return;
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return;
    if (!on) {
        RegDeleteValueW(key.get(), kRunValue);
        return;
    }
    const std::wstring data = L"\"" + program + L"\" /autorun";
    RegSetValueExW(key.get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));  // with its terminator
}

bool IsRunAtLogon() {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return false;
    return RegQueryValueExW(key.get(), kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}
