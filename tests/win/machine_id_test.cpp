// The machine identifier on the machine the tests run on (under wine the disks mostly do not answer),
// adapters described by entries made in the prefix's registry, and the identifier of other processes.
#include "telemetry/machine_id.h"

#include <windows.h>

#include <cpuid.h>
#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/core/text.h"
#include "base/unique_handle.h"
#include "telemetry/core/machine_text.h"
#include "tests/win/test_support.h"

namespace {

// Length of the processor signature that leads the raw text. A process started on a restricted
// processor set gives the raw text without exactly this many leading characters.
constexpr size_t kProcessorPartLength = 35;

std::wstring RawText() {
    // The buffer is zeroed because GetMachineRawText appends after whatever text the buffer
    // already holds.
    wchar_t raw[128] = {};
    GetMachineRawText(raw);
    return raw;
}

bool IsLowerHex(const std::wstring& text) {
    // An empty string passes, so callers check the length separately.
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    return true;
}

DWORD_PTR SystemAffinity() {
    DWORD_PTR process = 0, system = 0;
    // Returns 0 when the query fails or the process already runs on fewer processors than the
    // system has. Callers treat 0 as "no full processor set".
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process != system) return 0;
    return system;
}

// The processor signature as processor 0 gives it (leaf 1 carries the running core's id).
std::wstring SignatureOnProcessorZero() {
    // Only this thread is moved to processor 0 (mask 1), and its previous mask is kept for
    // restoring. Sleep(0) yields once, so CPUID runs after the thread has moved.
    const DWORD_PTR previous = SetThreadAffinityMask(GetCurrentThread(), 1);
    Sleep(0);
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(1, 0, eax, ebx, ecx, edx);
    SetThreadAffinityMask(GetCurrentThread(), previous);
    return CpuidText(eax, ebx, ecx, edx);
}

// The address text of the adapter the identifier should use; empty without adapters.
std::wstring ExpectedAdapterPart() {
    // Room for 64 adapter records. If more are needed, GetAdaptersInfo fails and the expected
    // adapter part is empty.
    std::vector<IP_ADAPTER_INFO> adapters(64);
    ULONG bytes = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (GetAdaptersInfo(adapters.data(), &bytes) != ERROR_SUCCESS) return std::wstring();
    // This is the same choice the identifier makes: the first physical adapter, or else the head
    // of the list (see the PhysicalAdapter tests).
    const IP_ADAPTER_INFO* chosen = ChooseAdapter(adapters.data());
    if (!chosen) return std::wstring();
    // The whole fixed-size address array is formatted, not only its first AddressLength bytes.
    return AdapterAddressText(ByteSpan{chosen->Address, sizeof chosen->Address});
}

TEST(MachineIdOfRawText, Md5OfTheAnsiBytesInLowerCaseHex) {
    struct Case {
        const wchar_t* raw;
        const wchar_t* id;
    } cases[] = {
        {L"", L"d41d8cd98f00b204e9800998ecf8427e"},
        {L"abc", L"900150983cd24fb0d6963f7d28e17f72"},
        {L"游戏", L"bae25311cfe128704f90e830cc688e13"},  // D3 CE CF B7 in code page 936
        {L"\u00B5", L"d1457b72c3fb323a2671125aef3eab5d"},  // "?": no best fit to the Greek letter
    };
    // The non-ASCII rows hold only under the ANSI code page that their comments assume.
    for (const Case& c : cases) EXPECT_EQ(MachineIdOfRawText(c.raw), c.id) << c.raw;
}

TEST(MachineId, StableLowerHexDigestOfTheRawText) {
    const std::wstring id = GetMachineId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_TRUE(IsLowerHex(id)) << id;
    // The identifier must be stable across calls and be exactly the digest of the raw text read
    // separately.
    EXPECT_EQ(GetMachineId(), id);
    EXPECT_EQ(MachineIdOfRawText(RawText().c_str()), id);
}

TEST(MachineRawText, ProcessorThenDiskThenAdapter) {
    // The expected signature is read on processor 0, and a restricted process leaves out the
    // processor part. The test therefore needs the full processor set.
    ASSERT_NE(SystemAffinity(), 0u) << "the tests run with a restricted processor set";
    std::wstring expected = SignatureOnProcessorZero();
    wchar_t disk[64];
    // Filling with 'x' shows whether a failed GetFirstDiskSerial cleared the first character.
    std::fill(std::begin(disk), std::end(disk), L'x');
    if (GetFirstDiskSerial(disk)) {
        EXPECT_GT(wcsnlen(disk, 64), 0u);
        expected += disk;
    } else {
        EXPECT_EQ(disk[0], L'\0');
    }
    // The adapter part comes last and is empty when there are no adapters.
    expected += ExpectedAdapterPart();
    EXPECT_EQ(RawText(), expected);
}

TEST(MachineRawText, AppendsToTheCallersTextWithin127Characters) {
    const std::wstring raw = RawText();
    // The cuts below rely on the raw text having its processor part.
    ASSERT_GE(raw.size(), kProcessorPartLength);

    wchar_t buffer[128] = L"caller:";
    GetMachineRawText(buffer);
    // Text already in the buffer is kept, and the raw text follows it.
    EXPECT_EQ(std::wstring(buffer), L"caller:" + raw);

    std::fill(std::begin(buffer), std::end(buffer), L'x');
    // 120 characters are in use, so only 7 more fit before the terminator at index 127: 120 + 7 =
    // 127.
    buffer[120] = L'\0';
    GetMachineRawText(buffer);
    EXPECT_EQ(std::wstring(buffer), std::wstring(120, L'x') + raw.substr(0, 7));

    std::fill(std::begin(buffer), std::end(buffer), L'x');  // no terminator at all
    GetMachineRawText(buffer);
    // Without a terminator, the buffer is treated as holding 127 characters. Index 127 becomes the
    // terminator and nothing is appended.
    EXPECT_EQ(std::wstring(buffer), std::wstring(127, L'x'));
}

TEST(MachineRawText, ProcessorPartIsKeptForTheProcess) {
    const DWORD_PTR system = SystemAffinity();
    // `system & (system - 1)` clears the lowest set bit, so the result is 0 only when a single
    // processor is set: 0b1000 & 0b0111 = 0.
    if (system == 0 || (system & (system - 1)) == 0) GTEST_SKIP() << "one processor only";
    const std::wstring before = RawText();
    // `system & ~(system - 1)` keeps only the lowest set bit: for 0b1100 it gives 0b0100.
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), system & ~(system - 1)));
    const std::wstring restricted = RawText();
    // The full set is restored so that later tests see SystemAffinity as non-zero.
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), system));
    // Once computed, the processor part stays in this process after its mask shrinks. A process
    // started restricted leaves it out, as tested below.
    EXPECT_EQ(restricted, before);
}

// --- adapters described in the registry ------------------------------------------------------------

const wchar_t kNetworkClassKey[] =
    L"System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";

// Connection entries for made-up adapters, deleted again afterwards.
class AdapterEntries {
public:
    AdapterEntries() = default;
    ~AdapterEntries() {
        // Deletes the whole tree of every name recorded, including names whose Add stopped early.
        for (const std::wstring& name : names_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kNetworkClassKey + name).c_str());
    }
    AdapterEntries(const AdapterEntries&) = delete;
    AdapterEntries& operator=(const AdapterEntries&) = delete;

    // An entry without `pnpInstanceId` when it is null.
    void Add(const char* adapterName, const wchar_t* pnpInstanceId) {
        // Widens each character on its own, which is enough for the ASCII names used here.
        const std::wstring name(adapterName, adapterName + std::strlen(adapterName));
        // The name is recorded before the key is created, so the destructor also removes a partly
        // made entry.
        names_.push_back(name);
        UniqueRegKey key;
        const std::wstring path = kNetworkClassKey + name + L"\\Connection";
        // A failed ASSERT here returns from Add only, not from the test.
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
        // A null instance id leaves the Connection key without the value, which is the
        // kNoInstanceId case.
        if (!pnpInstanceId) return;
        // The byte count includes the terminator that REG_SZ data carries.
        const DWORD bytes = static_cast<DWORD>((wcslen(pnpInstanceId) + 1) * sizeof(wchar_t));
        ASSERT_EQ(
            RegSetValueExW(key.get(), L"PnpInstanceID", 0, REG_SZ, reinterpret_cast<const BYTE*>(pnpInstanceId), bytes),
            ERROR_SUCCESS);
    }

private:
    std::vector<std::wstring> names_;
};

IP_ADAPTER_INFO Adapter(const char* name, UINT type) {
    IP_ADAPTER_INFO adapter = {};
    // The record is zeroed and at most size - 1 characters are copied, so the name stays
    // terminated. Next stays null.
    std::strncpy(adapter.AdapterName, name, sizeof adapter.AdapterName - 1);
    adapter.Type = type;
    return adapter;
}

const char kPciEthernet[] = "{7E3A0F10-0000-4000-8000-000000000001}";
const char kPciLowerCase[] = "{7E3A0F10-0000-4000-8000-000000000002}";
const char kPciWireless[] = "{7E3A0F10-0000-4000-8000-000000000003}";
const char kVirtual[] = "{7E3A0F10-0000-4000-8000-000000000004}";
const char kNoInstanceId[] = "{7E3A0F10-0000-4000-8000-000000000005}";
// This name is never added, so it has no registry entry at all.
const char kNoEntry[] = "{7E3A0F10-0000-4000-8000-000000000006}";
constexpr UINT kWireless = 71;

class PhysicalAdapter : public ::testing::Test {
protected:
    // The entries live only for one test, because entries_ deletes them when the fixture is
    // destroyed.
    void SetUp() override {
        entries_.Add(kPciEthernet, L"PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086");
        entries_.Add(kPciLowerCase, L"pci\\ven_10ec&dev_8168");
        entries_.Add(kPciWireless, L"PCI\\VEN_168C&DEV_002B");
        entries_.Add(kVirtual, L"ROOT\\NET\\0000");
        entries_.Add(kNoInstanceId, nullptr);
    }

    AdapterEntries entries_;
};

TEST_F(PhysicalAdapter, PciWiredEthernetOnly) {
    struct Case {
        const char* name;
        UINT type;
        bool physical;
    } cases[] = {
        {kPciEthernet, MIB_IF_TYPE_ETHERNET, true},
        {kPciLowerCase, MIB_IF_TYPE_ETHERNET, true},
        {kPciWireless, kWireless, false},
        {kVirtual, MIB_IF_TYPE_ETHERNET, false},
        {kNoInstanceId, MIB_IF_TYPE_ETHERNET, false},
        {kNoEntry, MIB_IF_TYPE_ETHERNET, false},
    };
    // Only an Ethernet type with a PCI instance id, in either letter case, counts as physical.
    // Wireless, root-enumerated, missing-value and missing-entry adapters do not.
    for (const Case& c : cases) EXPECT_EQ(IsPhysicalAdapter(Adapter(c.name, c.type)), c.physical) << c.name;
}

TEST_F(PhysicalAdapter, FirstPhysicalAdapterElseTheFirstOfTheList) {
    IP_ADAPTER_INFO virtualAdapter = Adapter(kVirtual, MIB_IF_TYPE_ETHERNET);
    IP_ADAPTER_INFO wireless = Adapter(kPciWireless, kWireless);
    IP_ADAPTER_INFO wired = Adapter(kPciEthernet, MIB_IF_TYPE_ETHERNET);
    IP_ADAPTER_INFO secondWired = Adapter(kPciLowerCase, MIB_IF_TYPE_ETHERNET);
    virtualAdapter.Next = &wireless;
    wireless.Next = &wired;
    wired.Next = &secondWired;
    // The first physical adapter wins even when non-physical ones come before it.
    EXPECT_EQ(ChooseAdapter(&virtualAdapter), &wired);

    // Cutting the list after the wireless adapter leaves no physical one, so the head of the list
    // is chosen. A null list gives null.
    wireless.Next = nullptr;
    EXPECT_EQ(ChooseAdapter(&virtualAdapter), &virtualAdapter);
    EXPECT_EQ(ChooseAdapter(nullptr), nullptr);
}

// --- other processes -------------------------------------------------------------------------------

struct ProbeAnswer {
    std::wstring id;
    std::wstring raw;
    // Empty when no thread mask was asked for, because the probe then writes only two lines.
    std::wstring threadMasks;  // when asked for: both threads' masks afterwards, in hexadecimal
};

// The identifier and raw text of a new process, restricted to the processors of `affinityMask` when
// that is not 0, with two threads kept to `threadMask` when that is not 0.
ProbeAnswer RunProbe(DWORD_PTR affinityMask = 0, DWORD_PTR threadMask = 0) {
    TempFolder folder;
    const std::wstring out = folder.Path() + L"machine_id.txt";
    // The output path is quoted so it stays one argument. The affinity mask is always passed, in
    // hexadecimal, with 0 meaning no restriction.
    std::wstring arguments = L"\"" + out + L"\"" + FormatText(L" %lx", static_cast<unsigned long>(affinityMask));
    if (threadMask != 0) arguments += FormatText(L" %lx", static_cast<unsigned long>(threadMask));
    EXPECT_EQ(RunBuiltProgram(L"kf_machine_id_probe.exe", arguments), 0u);
    const std::string bytes = ReadFileBytes(out);
    // The probe writes UTF-16, so the bytes are read back as wide characters. An odd trailing byte
    // would be dropped.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    std::vector<std::wstring> lines = SplitText(text, L'\n');
    // Padding to three lines lets a missing third line read as empty.
    lines.resize(3);
    return ProbeAnswer{lines[0], lines[1], lines[2]};
}

TEST(MachineIdProcess, AnotherProcessComputesTheSameIdentifier) {
    const ProbeAnswer other = RunProbe();
    // A fresh process must compute the same raw text and identifier.
    EXPECT_EQ(other.raw, RawText());
    EXPECT_EQ(other.id, GetMachineId());
}

TEST(MachineIdProcess, ARestrictedProcessHasNoProcessorPart) {
    const DWORD_PTR system = SystemAffinity();
    if (system == 0 || (system & (system - 1)) == 0) GTEST_SKIP() << "one processor only";
    const std::wstring raw = RawText();
    ASSERT_GE(raw.size(), kProcessorPartLength);

    // The probe is restricted to the lowest processor before anything is computed.
    const ProbeAnswer restricted = RunProbe(system & ~(system - 1));
    EXPECT_EQ(restricted.raw, raw.substr(kProcessorPartLength));
    EXPECT_EQ(restricted.id, MachineIdOfRawText(restricted.raw.c_str()));
    // Without the processor part, the digest differs from this process's identifier.
    EXPECT_NE(restricted.id, GetMachineId());
}

// Only the reading thread visits processor 0: a process-wide move would also have reset the masks every
// thread keeps for itself.
TEST(MachineIdProcess, ThreadsKeepTheirOwnProcessorsWhileTheSignatureIsRead) {
    const DWORD_PTR system = SystemAffinity();
    if (system == 0 || (system & (system - 1)) == 0) GTEST_SKIP() << "one processor only";
    // Each round clears the lowest set bit until one bit remains: 0b1011, then 0b1010, then
    // 0b1000.
    DWORD_PTR last = system;  // the highest processor alone, not processor 0
    while (last & (last - 1)) last &= last - 1;
    // The process mask is left as it is, and only the probe's two threads are pinned to this one
    // processor.
    const ProbeAnswer pinned = RunProbe(0, last);
    EXPECT_EQ(pinned.raw, RawText()) << "the processor part is read as usual";
    const std::wstring mask = FormatText(L"%lx", static_cast<unsigned long>(last));
    // Both threads must report the same mask afterwards. Reading the signature returned the
    // reader's own mask and did not touch the other thread's.
    EXPECT_EQ(pinned.threadMasks, mask + L" " + mask);
}

}  // namespace
