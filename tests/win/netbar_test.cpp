// Internet café detection against keys made in the prefix's registry and processes started for it.
#include "telemetry/netbar.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "tests/win/test_support.h"

namespace {

// A key of HKEY_LOCAL_MACHINE for one test. It deletes again the topmost part of its path that it had to
// create, so that no later test, and no later run in the same prefix, finds a café product.
class TestKey {
public:
    explicit TestKey(const std::wstring& subKey) {
        for (size_t end = subKey.find(L'\\');; end = subKey.find(L'\\', end + 1)) {
            const std::wstring part = subKey.substr(0, end);
            if (!RegistryKeyExists(part.c_str())) {
                created_ = part;
                break;
            }
            if (end == std::wstring::npos) break;
        }
        UniqueRegKey key;
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr),
            ERROR_SUCCESS)
            << subKey;
    }
    ~TestKey() {
        if (!created_.empty()) RegDeleteTreeW(HKEY_LOCAL_MACHINE, created_.c_str());
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

private:
    std::wstring created_;
};

// The stub program copied under `name` into a folder of its own, running until this is destroyed.
class RunningStub {
public:
    explicit RunningStub(const std::wstring& name) : program_(folder_.Path() + name), stay_(program_ + L".stay") {
        EXPECT_TRUE(CopyFileW((BinFolder() + L"kf_stub.exe").c_str(), program_.c_str(), FALSE));
        WriteFileBytes(stay_, "");
        process_ = StartProgram(program_, L"");
    }
    ~RunningStub() {
        DeleteFileW(stay_.c_str());
        if (process_ && WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), 10000);
        }
    }
    RunningStub(const RunningStub&) = delete;
    RunningStub& operator=(const RunningStub&) = delete;

    bool Started() const { return static_cast<bool>(process_); }

private:
    TempFolder folder_;
    std::wstring program_;
    std::wstring stay_;
    UniqueKernelHandle process_;
};

TEST(Netbar, RegistryTracesGiveTheCodeOfTheFirstProductInTheTable) {
    const struct Case {
        const char* what;
        std::vector<std::wstring> keys;
        int expected;
    } cases[] = {
        {"a machine outside any café", {}, -1},
        {"two products: the earlier row wins", {L"SOFTWARE\\iCafe8", L"SOFTWARE\\Hintsoft\\pubwin"}, 0},
        {"a product on its own", {L"SOFTWARE\\iCafe8"}, 6},
        {"Chinese key names", {L"SOFTWARE\\杭州顺网信息技术有限公司\\网维大师蝌蚪娱乐平台"}, 14},
        {"the second key of a row", {L"SOFTWARE\\Sicent\\WxAdv"}, 15},
        {"a key tried again by a later row", {L"SOFTWARE\\Sicent\\wx2004Clt"}, 1},
        {"a registry row after the process rows", {L"SOFTWARE\\MpSoft\\VOD"}, 30},
        // The registry refuses a sub-key with a leading backslash as a bad path name, so the rows written
        // that way find nothing even when the key they mean is there.
        {"leading backslash: QvodNetBar", {L"QvodNetBar\\install"}, -1},
        {"leading backslash: an uninstall entry",
         {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\网升游戏更新客户端"},
         -1},
        {"leading backslash: a vendor's domain", {L"SOFTWARE\\qingmuwangguan.com"}, -1},
    };
    for (const Case& c : cases) {
        std::list<TestKey> keys;
        for (const std::wstring& key : c.keys) {
            keys.emplace_back(key);
            ASSERT_TRUE(RegistryKeyExists(key.c_str())) << c.what;
        }
        EXPECT_EQ(DetectNetbar(), c.expected) << c.what;
    }
}

TEST(Netbar, ProcessesCountOnlyUnderTheirExactFileName) {
    const struct Case {
        std::wstring name;
        int expected;
    } cases[] = {
        {L"QQmenu.exe", 20},
        {L"Txwu.exe", 20},  // the row's second name
        {L"娱乐中心.exe", 17},
        {L"qqmenu.exe", -1},
    };
    for (const Case& c : cases) {
        const RunningStub stub(c.name);
        ASSERT_TRUE(stub.Started()) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return ProcessRunning(c.name.c_str()); })) << c.name;
        EXPECT_EQ(DetectNetbar(), c.expected) << c.name;
    }
}

}  // namespace
