// What processors, disks and network adapters answer, turned into the pieces of the machine
// identifier's raw text. Pure C++: no platform headers. Every decoder is bounded by the span it is
// given, since devices and drivers may answer anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // The bytes from `offset` on; empty when `offset` is at or past the end.
    ByteSpan From(size_t offset) const;
};

// Bytes are taken one to one as characters (0x80-0xFF become U+0080-U+00FF): a serial of odd bytes
// still gives the same text on every run.

// The serial-number field (words 10 to 19) of 512 bytes of ATA IDENTIFY data: each little-endian word
// gives its high byte, then its low byte; spaces are dropped and a NUL ends the text. Empty when the
// span ends inside the field.
std::wstring AtaSerialText(ByteSpan identify);

// Whether the model-number field (word 27 on) starts with a non-zero byte: a miniport that answered
// without a drive behind it leaves it zero.
bool HasAtaModelNumber(ByteSpan identify);

// The serial of a storage device descriptor (its serial-number offset is the little-endian 32-bit
// value at byte 24; 0 means none): the text there, up to a NUL, decoded by `HexPairSerial` and kept
// only when `IsAcceptedSerial` holds. Empty otherwise.
std::wstring StorageQuerySerial(ByteSpan descriptor);

// Groups of four characters, each giving the character of its second hexadecimal pair, then that of
// its first. '1'-'9', 'A'-'F' and 'a'-'f' count their value, every other character 0; characters past
// the end count 0; values 0 and spaces are dropped.
std::wstring HexPairSerial(ByteSpan text);

// The media serial answer: after its 16-byte header, every fourth character up to a NUL, spaces
// dropped; kept only when `IsAcceptedSerial` holds.
std::wstring MediaSerialText(ByteSpan answer);

// A decoded serial counts only when it starts with an ASCII letter or digit.
bool IsAcceptedSerial(const std::wstring& serial);

// The disk serials found, in the order found.
class DiskSerialList {
public:
    static constexpr size_t kMaxEntries = 32;
    static constexpr size_t kMaxLength = 63;

    // Stores `serial` cut to kMaxLength characters; an empty serial, or any once the list is full, is
    // not stored. Whether it was stored.
    bool Add(const std::wstring& serial);
    bool Full() const { return entries_.size() >= kMaxEntries; }
    size_t Count() const { return entries_.size(); }
    const std::wstring& Entry(size_t index) const { return entries_.at(index); }

private:
    std::vector<std::wstring> entries_;
};

// The answer of the legacy IDE port driver: 4 controller-present bytes, 8 disk-present bytes, then
// 512 bytes of IDENTIFY data for each of the 8 drive slots. Adds the serial of every slot whose disk
// and controller are present.
void AddIdeDriverSerials(ByteSpan block, DiskSerialList& list);

// CPUID registers EAX, EBX, ECX, EDX as "%08X-%08X-%08X-%08X" (35 characters).
std::wstring CpuidText(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx);

// Bytes 0 to 5 of a hardware address as 12 upper-case hexadecimal digits; empty when fewer are given.
std::wstring AdapterAddressText(ByteSpan address);

// Whether a device instance id names a PCI device ("PCI\VEN_..."), in any case.
bool IsPciInstanceId(const std::wstring& instanceId);

// The raw text lives in 128 characters, its terminator included.
constexpr size_t kRawTextCapacity = 128;

// Appends `part` to the NUL-terminated text in `buffer` (`capacity` characters, terminator included),
// cutting it where the buffer ends. A buffer without a terminator is first cut at its last character.
void AppendRawText(wchar_t* buffer, size_t capacity, const std::wstring& part);
