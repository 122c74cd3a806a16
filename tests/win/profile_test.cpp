/*
 * Checks the profile helpers that read and write INI values. Each test builds its own TestFolders,
 * writes values through WriteIniString or as raw file bytes, and reads them back with
 * ReadIniString and ReadIniInt, with or without a file argument. The RunAtLogon fixture checks
 * SetAutorun and IsRunAtLogon against the current user's Run key in the registry, switching the
 * entry off before and after every test.
 */
#include "base/profile.h"

#include <gtest/gtest.h>

#include "tests/win/test_support.h"

namespace {

TEST(Profile, EmptyFileMeansFerryIniInTheUserDataFolder) {
    TestFolders folders;
    WriteIniString(L"Common", L"Refer", L"channel");
    // With no file argument the value lands in the folders' FerryIni file, and reading with or
    // without that path gives the same text.
    EXPECT_TRUE(FileExists(folders.FerryIni()));
    EXPECT_EQ(ReadIniString(L"Common", L"Refer", L"x", folders.FerryIni()), L"channel");
    EXPECT_EQ(ReadIniString(L"Common", L"Refer", L"x"), L"channel");
}

TEST(Profile, MissingValuesGiveTheirDefaults) {
    TestFolders folders;
    EXPECT_EQ(ReadIniString(L"Common", L"Absent", L"fallback"), L"fallback");
    EXPECT_EQ(ReadIniInt(L"Common", L"Absent", 17), 17);
    EXPECT_EQ(ReadIniString(L"S", L"K", L"d", folders.Roaming() + L"no-such.ini"), L"d");
}

TEST(Profile, IntegersFollowTheSystemProfileRules) {
    TestFolders folders;
    struct Case {
        std::wstring text;
        int value;
    } cases[] = {{L"42", 42}, {L"12abc", 12}, {L"abc", 0}, {L"-3", -3}};
    for (auto& c : cases) {
        WriteIniString(L"Common", L"TopMost", c.text);
        EXPECT_EQ(ReadIniInt(L"Common", L"TopMost", 9), c.value) << c.text;
    }
}

TEST(Profile, ChineseTextSurvivesTheFile) {
    TestFolders folders;
    WriteIniString(L"Error", L"ErrorUrl", L"http://例子/登录?x=游戏");
    EXPECT_EQ(ReadIniString(L"Error", L"ErrorUrl", L""), L"http://例子/登录?x=游戏");
}

TEST(Profile, LongValuesComeBackCutAt259Characters) {
    TestFolders folders;
    WriteIniString(L"Common", L"VersionCheck", std::wstring(400, L'v'));
    EXPECT_EQ(ReadIniString(L"Common", L"VersionCheck", L""), std::wstring(259, L'v'));
}

TEST(Profile, ExplicitFilesAreReadAsGiven) {
    TestFolders folders;
    const std::wstring file = folders.Roaming() + L"miniver_v1.ini";
    WriteFileBytes(file, "[res]\r\nresVer=1.2.3.4\r\n[exe]\r\nexeVer=20240101\r\n");
    EXPECT_EQ(ReadIniString(L"res", L"resVer", L"", file), L"1.2.3.4");
    EXPECT_EQ(ReadIniInt(L"exe", L"exeVer", 0, file), 20240101);
}

// The run-at-logon value lives in the shared registry of the test prefix; each test leaves it absent.
class RunAtLogon : public ::testing::Test {
protected:
    void SetUp() override { SetAutorun(false); }
    void TearDown() override { SetAutorun(false); }

    static std::wstring StoredValue() {
        wchar_t data[600] = {};
        // size counts bytes, not characters: 600 wchar_t make 1200 bytes, and on success
        // RegGetValueW updates it to the length it read.
        DWORD size = sizeof data;
        DWORD type = 0;
        const LONG result = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                         L"Duskreach", RRF_RT_ANY, &type, data, &size);
        if (result != ERROR_SUCCESS) return L"<absent>";
        // Any failed read, including a missing value, becomes "<absent>", and any type other than
        // REG_SZ becomes "<wrong type>", so the tests compare plain strings.
        return type == REG_SZ ? std::wstring(data) : L"<wrong type>";
    }
};

TEST_F(RunAtLogon, OnWritesTheQuotedProgramWithTheAutorunSwitch) {
    EXPECT_FALSE(IsRunAtLogon());
    SetAutorun(true);
    EXPECT_TRUE(IsRunAtLogon());
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring expected = L"\"" + std::wstring(program) + L"\" /autorun";
    EXPECT_EQ(StoredValue(), expected);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD bytes = 0;
    RegQueryValueExW(key, L"Duskreach", nullptr, nullptr, nullptr, &bytes);
    RegCloseKey(key);
    // The byte count includes the terminating null: a stored text of 50 characters must report (50
    // + 1) * 2 = 102 bytes.
    EXPECT_EQ(bytes, (expected.size() + 1) * sizeof(wchar_t)) << "a text value is stored with its terminator";

    SetAutorun(false);
    EXPECT_FALSE(IsRunAtLogon());
    EXPECT_EQ(StoredValue(), L"<absent>");
}

TEST_F(RunAtLogon, OffWhenAbsentChangesNothing) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD valuesBefore = 0, valuesAfter = 0;
    // The Run key's value count is taken before and after switching off an absent entry, so a
    // stray write or delete of any value shows up.
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valuesBefore, nullptr, nullptr,
                     nullptr, nullptr);
    SetAutorun(false);
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valuesAfter, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    EXPECT_EQ(valuesAfter, valuesBefore);
    EXPECT_FALSE(IsRunAtLogon());
}

}  // namespace
