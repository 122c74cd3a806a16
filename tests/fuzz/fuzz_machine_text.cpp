// libFuzzer target: what disks, drivers and adapters answer, as the machine identifier decodes it. Every
// decoder stays inside the bytes it is given (ASan watches), and what it keeps has the promised shape.
#include <cwchar>

#include "telemetry/core/machine_text.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

void CheckSerial(const std::wstring& serial, bool accepted) {
    FUZZ_CHECK(serial.find(L' ') == std::wstring::npos && serial.find(L'\0') == std::wstring::npos);
    if (accepted) FUZZ_CHECK(serial.empty() || IsAcceptedSerial(serial));
    for (wchar_t c : serial) FUZZ_CHECK(c > 0 && c <= 0xFF);
}

void CheckSerials(ByteSpan bytes) {
    CheckSerial(AtaSerialText(bytes), false);
    (void)HasAtaModelNumber(bytes);
    CheckSerial(StorageQuerySerial(bytes), true);
    CheckSerial(HexPairSerial(bytes), false);
    CheckSerial(MediaSerialText(bytes), true);
    DiskSerialList list;
    AddIdeDriverSerials(bytes, list);
    list.Add(AtaSerialText(bytes.From(1)));
    FUZZ_CHECK(list.Count() <= DiskSerialList::kMaxEntries);
    for (size_t i = 0; i < list.Count(); ++i)
        FUZZ_CHECK(!list.Entry(i).empty() && list.Entry(i).size() <= DiskSerialList::kMaxLength);
}

void CheckAddress(ByteSpan bytes) {
    const std::wstring address = AdapterAddressText(bytes);
    FUZZ_CHECK(bytes.size < 6 ? address.empty() : address.size() == 12);
    for (wchar_t c : address) FUZZ_CHECK((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'));
}

// The raw text buffer may come without a terminator; whatever is appended, it ends inside its capacity.
void CheckRawText(ByteSpan bytes) {
    if (bytes.size == 0) return;
    const size_t capacity = 1 + bytes.data[0] % kRawTextCapacity;
    wchar_t buffer[kRawTextCapacity];
    for (size_t i = 0; i < capacity; ++i)
        buffer[i] = static_cast<wchar_t>(i + 1 < bytes.size ? bytes.data[i + 1] : 'x');
    const char* text = reinterpret_cast<const char*>(bytes.data);
    const std::wstring part(text, text + bytes.size);
    AppendRawText(buffer, capacity, part);
    FUZZ_CHECK(std::wmemchr(buffer, L'\0', capacity) != nullptr);
    (void)IsPciInstanceId(part);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteSpan bytes{data, size};
    CheckSerials(bytes);
    CheckAddress(bytes);
    CheckRawText(bytes);
    return 0;
}
