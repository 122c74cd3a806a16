/*
 * Builds the machine identifier by appending three probe results into one 128-character text and
 * hashing it. The first part is a CPUID processor signature, cached for the process under a mutex.
 * The second is the first disk serial from a cascade of device probes. The last is the hardware
 * address of a chosen network adapter. The text is converted to the ANSI code page and hashed with
 * MD5 through CryptoAPI. A probe that finds nothing adds nothing, so the identifier is still
 * formed from whatever parts answered.
 */
#include "telemetry/machine_id.h"

#include <windows.h>

#include <cpuid.h>
#include <iphlpapi.h>
#include <ntddscsi.h>
#include <wincrypt.h>
#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/text.h"
#include "base/strings.h"
#include "base/unique_handle.h"
#include "telemetry/core/machine_text.h"

namespace {

// Each disk probe tries device numbers 0 to 15, and stops sooner once the serial list is full.
constexpr int kDeviceTries = 16;
// The IDENTIFY command record: the input parameters without their one-byte data buffer.
constexpr DWORD kCommandRecordBytes = sizeof(SENDCMDINPARAMS) - 1;
// The answer header sits before the identify data, so the identify bytes start at this offset in
// the output.
constexpr DWORD kAnswerHeaderBytes = sizeof(SENDCMDOUTPARAMS) - 1;
// One sector of identify data, matching the sector count of 1 written into the command.
constexpr DWORD kIdentifyBytes = 512;
constexpr DWORD kScsiMiniportIdentify = 0x001B0501;
constexpr DWORD kStorageAnswerBytes = 8192;
constexpr DWORD kIdeDriverBlockBytes = 4108;
// The records are copied and read at fixed offsets, so any padding in these headers would shift
// every field.
static_assert(kCommandRecordBytes == 32 && kAnswerHeaderBytes == 16, "packed ATA pass-through records");
static_assert(sizeof(SRB_IO_CONTROL) == 28, "miniport control header");

const wchar_t kNetworkClassKey[] =
    L"System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";

OSVERSIONINFOW SystemVersion() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // A failed version query is taken as NT, so the NT probes run.
    if (!GetVersionExW(&version)) version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    return version;
}

// --- processor -------------------------------------------------------------------------------------

struct ProcessorCache {
    std::mutex lock;
    // Set only after a successful read, so a process that failed the affinity check tries again on
    // a later call.
    bool filled = false;
    std::wstring text;
};

ProcessorCache& Processor() {
    static ProcessorCache cache;
    return cache;
}

// CPUID leaf 1 names the core it runs on (its APIC id), so the reading thread moves to processor 0 for
// it, and only that thread: the process's mask would move every thread and reset their own masks.
std::wstring ReadProcessorSignature(DWORD_PTR processMask) {
    const HANDLE self = GetCurrentThread();
    // The previous mask, or 0 when the thread could not be moved (the system moves it at once when it can).
    const DWORD_PTR previous = (processMask & 1) != 0 ? SetThreadAffinityMask(self, 1) : 0;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(1, 0, eax, ebx, ecx, edx);
    // Only a thread that was actually moved gets its previous mask back.
    if (previous != 0) SetThreadAffinityMask(self, previous);
    return CpuidText(eax, ebx, ecx, edx);
}

// A process kept off some processors cannot pin itself to processor 0, so it has no processor part.
std::wstring ProcessorPart() {
    ProcessorCache& cache = Processor();
    std::lock_guard<std::mutex> hold(cache.lock);
    // The early returns below leave filled false and the text empty.
    if (cache.filled) return cache.text;
    DWORD_PTR processMask = 0, systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) return std::wstring();
    // The signature is read only when the process may run on every processor the system has.
    if (processMask != systemMask || processMask == 0) return std::wstring();
    cache.text = ReadProcessorSignature(processMask);
    cache.filled = true;
    return cache.text;
}

// --- disks -----------------------------------------------------------------------------------------

UniqueFile OpenDevice(const std::wstring& path, DWORD access) {
    // Shares read and write, so the device opens even while others hold it open.
    return UniqueFile(
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Sends the first `inputBytes` of `buffer` and receives into all of it; the bytes answered, empty when
// the request failed.
ByteSpan Control(HANDLE device, DWORD code, std::vector<uint8_t>& buffer, DWORD inputBytes) {
    DWORD returned = 0;
    // An input size of 0 passes no input buffer, for requests that take none.
    if (!DeviceIoControl(device, code, inputBytes ? buffer.data() : nullptr, inputBytes, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &returned, nullptr))
        return ByteSpan{};
    // Clamps the reported count to the buffer, so the span never reaches past it.
    return ByteSpan{buffer.data(), std::min<size_t>(returned, buffer.size())};
}

void WriteIdentifyCommand(uint8_t* at, int drive, BYTE command) {
    SENDCMDINPARAMS record = {};
    record.cBufferSize = kIdentifyBytes;
    record.irDriveRegs.bSectorCountReg = 1;
    // Odd drive numbers put 0xB0 in the drive/head register, even ones 0xA0.
    record.irDriveRegs.bDriveHeadReg = (drive & 1) ? 0xB0 : 0xA0;
    record.irDriveRegs.bCommandReg = command;
    record.bDriveNumber = static_cast<BYTE>(drive);
    // Only the packed record bytes are written, not the struct's trailing data byte.
    std::memcpy(at, &record, kCommandRecordBytes);
}

void ProbeSmart(int drive, DiskSerialList& list) {
    UniqueFile disk = OpenDevice(FormatText(L"\\\\.\\PhysicalDrive%d", drive), GENERIC_READ | GENERIC_WRITE);
    if (!disk) return;
    std::vector<uint8_t> version(sizeof(GETVERSIONINPARAMS));
    const ByteSpan versionAnswer = Control(disk.get(), SMART_GET_VERSION, version, 0);
    // A failed or short answer that does not reach the device-map byte ends the probe.
    if (versionAnswer.size <= offsetof(GETVERSIONINPARAMS, bIDEDeviceMap)) return;
    const unsigned deviceMap = versionAnswer.data[offsetof(GETVERSIONINPARAMS, bIDEDeviceMap)];
    if (deviceMap == 0) return;
    // Bit 4 of the map shifted by the drive number picks the ATAPI command. Example: map 0x10,
    // drive 0 gives ATAPI; drive 1 shifts it to 0x08, which picks ID_CMD.
    const BYTE command = ((deviceMap >> drive) & 0x10) ? ATAPI_ID_CMD : ID_CMD;
    std::vector<uint8_t> buffer(kAnswerHeaderBytes + kIdentifyBytes);
    WriteIdentifyCommand(buffer.data(), drive, command);
    // Sends only the command record and receives the answer header plus 512 identify bytes into
    // the same buffer.
    const ByteSpan answer = Control(disk.get(), SMART_RCV_DRIVE_DATA, buffer, kCommandRecordBytes);
    list.Add(AtaSerialText(answer.From(kAnswerHeaderBytes)));
}

void ProbeScsi(int adapter, DiskSerialList& list) {
    UniqueFile port = OpenDevice(FormatText(L"\\\\.\\Scsi%d:", adapter), GENERIC_READ | GENERIC_WRITE);
    if (!port) return;
    // The answer header and the identify sector, plus one byte.
    constexpr DWORD kPayload = kAnswerHeaderBytes + kIdentifyBytes + 1;
    // Two targets per adapter, 0 and 1, the same numbers WriteIdentifyCommand maps to the
    // drive/head register.
    for (int target = 0; target < 2 && !list.Full(); ++target) {
        // A fresh buffer per target, so one target's answer cannot carry into the next request.
        std::vector<uint8_t> buffer(sizeof(SRB_IO_CONTROL) + kPayload);
        SRB_IO_CONTROL header = {};
        header.HeaderLength = sizeof header;
        std::memcpy(header.Signature, "SCSIDISK", sizeof header.Signature);
        header.Timeout = 10000;
        header.ControlCode = kScsiMiniportIdentify;
        header.Length = kPayload;
        std::memcpy(buffer.data(), &header, sizeof header);
        WriteIdentifyCommand(buffer.data() + sizeof header, target, ID_CMD);
        // The input is the control header plus the command record; the identify data lies past the
        // control header and the answer header.
        const ByteSpan identify = Control(port.get(), IOCTL_SCSI_MINIPORT, buffer, sizeof header + kCommandRecordBytes)
                                      .From(sizeof header + kAnswerHeaderBytes);
        // Only answers carrying a model number add a serial.
        if (HasAtaModelNumber(identify)) list.Add(AtaSerialText(identify));
    }
}

// Opens the drive without access rights, which needs no administrator.
void ProbeStorageQuery(int drive, DiskSerialList& list) {
    UniqueFile disk = OpenDevice(FormatText(L"\\\\.\\PhysicalDrive%d", drive), 0);
    if (!disk) return;
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<uint8_t> buffer(kStorageAnswerBytes);
    std::memcpy(buffer.data(), &query, sizeof query);
    // When the device property gives a serial, the media serial number request is skipped.
    if (list.Add(StorageQuerySerial(Control(disk.get(), IOCTL_STORAGE_QUERY_PROPERTY, buffer, sizeof query)))) return;
    std::vector<uint8_t> media(kStorageAnswerBytes);
    list.Add(MediaSerialText(Control(disk.get(), IOCTL_STORAGE_GET_MEDIA_SERIAL_NUMBER, media, 0)));
}

// Systems outside the NT line answer through a port driver that fills a whole block whatever size is
// announced.
void ProbeIdeDriver(DiskSerialList& list) {
    const HANDLE self = GetCurrentProcess();
    // Up to ten tries to open the driver; the loop returns after the first try that opens it.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Each try runs at realtime priority, and the class is set to normal afterwards whether or
        // not the driver opened.
        SetPriorityClass(self, REALTIME_PRIORITY_CLASS);
        UniqueFile driver(CreateFileW(L"\\\\.\\IDE21201.VXD", 0, 0, nullptr, 0, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        const bool opened = static_cast<bool>(driver);
        if (opened) {
            std::vector<uint8_t> block(kIdeDriverBlockBytes);
            DWORD returned = 0;
            // The reply is not checked; the whole block is parsed below in any case.
            DeviceIoControl(driver.get(), 1, nullptr, 0, block.data(), 4, &returned, nullptr);
            // Closed before parsing; it was opened to be deleted on close.
            driver.reset();
            AddIdeDriverSerials(ByteSpan{block.data(), block.size()}, list);
        }
        SetPriorityClass(self, NORMAL_PRIORITY_CLASS);
        if (opened) return;
    }
}

// Each probe runs only when the ones before it found nothing.
void ProbeDisks(DiskSerialList& list) {
    // Systems outside the NT line use only the IDE driver probe.
    if (SystemVersion().dwPlatformId != VER_PLATFORM_WIN32_NT) return ProbeIdeDriver(list);
    for (auto probe : {ProbeSmart, ProbeScsi, ProbeStorageQuery}) {
        for (int device = 0; device < kDeviceTries && !list.Full(); ++device) probe(device, list);
        // The first probe family that finds any serial ends the search, so later families never
        // run.
        if (list.Count() > 0) return;
    }
}

// --- network adapter -------------------------------------------------------------------------------

std::wstring ReadRegistryText(HKEY key, const wchar_t* name) {
    wchar_t value[512] = {};
    // One character is held back, so the value keeps a terminator even when the registry fills the
    // rest.
    DWORD bytes = sizeof value - sizeof value[0];
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS)
        return std::wstring();
    // Bounded by the bytes returned, so a value stored without a terminator stops at its reported
    // size.
    return std::wstring(value, wcsnlen(value, bytes / sizeof value[0]));
}

bool ReadsOne(HKEY key, const wchar_t* name) {
    BYTE value[64] = {};
    DWORD bytes = sizeof value;
    // Needs at least 4 bytes; only the first DWORD is compared with 1.
    if (RegQueryValueExW(key, name, nullptr, nullptr, value, &bytes) != ERROR_SUCCESS || bytes < 4) return false;
    DWORD first = 0;
    std::memcpy(&first, value, sizeof first);
    return first == 1;
}

// The buffer is made of whole records so that their 64-bit fields are aligned; a second call gets the
// size the first one asked for.
std::wstring AdapterPart() {
    std::vector<IP_ADAPTER_INFO> adapters;
    ULONG bytes = 648;
    DWORD result = ERROR_BUFFER_OVERFLOW;
    // At most two calls: the second runs only when the first reports the buffer too small and has
    // written the size it needs.
    for (int call = 0; call < 2 && result == ERROR_BUFFER_OVERFLOW; ++call) {
        // Rounds the byte count up to whole records. Example: a size of one and a half records
        // allocates two.
        adapters.assign((bytes + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO), IP_ADAPTER_INFO{});
        // Reports the full rounded size, so the system may use every allocated byte.
        bytes = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
        result = GetAdaptersInfo(adapters.data(), &bytes);
    }
    if (result != ERROR_SUCCESS) return std::wstring();
    const IP_ADAPTER_INFO* chosen = ChooseAdapter(adapters.data());
    // Hashes the whole Address array, not just AddressLength bytes.
    return chosen ? AdapterAddressText(ByteSpan{chosen->Address, sizeof chosen->Address}) : std::wstring();
}

// --- digest ----------------------------------------------------------------------------------------

std::wstring Md5Text(const std::string& bytes) {
    UniqueCryptProvider provider;
    if (!CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return std::wstring();
    UniqueCryptHash hash;  // declared after its provider, so destroyed before it
    uint8_t digest[16] = {};
    DWORD size = sizeof digest;
    const bool done =
        CryptCreateHash(provider.get(), CALG_MD5, 0, 0, hash.put()) &&
        CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
        CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &size, 0) && size == sizeof digest;
    return done ? HexText(digest) : std::wstring();
}

}  // namespace

bool IsPhysicalAdapter(const IP_ADAPTER_INFO& adapter) {
    std::wstring name;
    // The adapter name may fill its array with no terminator, so its length is bounded by the
    // array size.
    const std::string narrow(adapter.AdapterName, strnlen(adapter.AdapterName, sizeof adapter.AdapterName));
    if (!ToWide(narrow.c_str(), name)) return false;
    UniqueRegKey key;
    // The adapter's connection entry under the network class key holds its PnP instance and media
    // subtype.
    const std::wstring path = kNetworkClassKey + name + L"\\Connection";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return false;
    if (!IsPciInstanceId(ReadRegistryText(key.get(), L"PnpInstanceID"))) return false;
    const OSVERSIONINFOW version = SystemVersion();
    // From major version 6 on NT, the adapter type must be Ethernet; older systems need
    // MediaSubType 1 instead.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 6)
        return adapter.Type == MIB_IF_TYPE_ETHERNET;
    return ReadsOne(key.get(), L"MediaSubType");
}

const IP_ADAPTER_INFO* ChooseAdapter(const IP_ADAPTER_INFO* list) {
    for (const IP_ADAPTER_INFO* adapter = list; adapter; adapter = adapter->Next)
        if (IsPhysicalAdapter(*adapter)) return adapter;
    // With no physical adapter the list head is used, and a null list gives null.
    return list;
}

bool GetFirstDiskSerial(wchar_t (&out)[64]) {
    out[0] = L'\0';
    DiskSerialList list;
    ProbeDisks(list);
    if (list.Count() == 0) return false;
    // Copies the first serial, bounded by the 64 characters of `out`.
    AppendRawText(out, sizeof out / sizeof out[0], list.Entry(0));
    return true;
}

void GetMachineRawText(wchar_t (&buffer)[128]) {
    static_assert(sizeof buffer / sizeof buffer[0] == kRawTextCapacity, "raw text capacity");
    // Processor, disk and adapter are appended in that order; a different order gives a different
    // identifier.
    AppendRawText(buffer, kRawTextCapacity, ProcessorPart());
    wchar_t disk[64];
    if (GetFirstDiskSerial(disk)) AppendRawText(buffer, kRawTextCapacity, disk);
    AppendRawText(buffer, kRawTextCapacity, AdapterPart());
}

std::wstring MachineIdOfRawText(const wchar_t* rawText) {
    std::string bytes;
    const std::wstring text(rawText, wcsnlen(rawText, kRawTextCapacity));
    // Characters with no exact ANSI form make the conversion fail, and then the identifier is
    // empty.
    if (!ToCodePage(text, CP_ACP, WC_NO_BEST_FIT_CHARS, bytes)) return std::wstring();
    return Md5Text(bytes);
}

std::wstring GetMachineId() {
    // Zeroed, so the first append starts on an empty text.
    wchar_t raw[kRawTextCapacity] = {};
    GetMachineRawText(raw);
    return MachineIdOfRawText(raw);
}
