// The machine identifier of the statistics reports: the MD5 digest of a text made of a processor
// signature, the first disk serial that answers and a physical network adapter's hardware address.
#pragma once

#include <windows.h>

#include <iphlpapi.h>

#include <string>

// 32 lower-case hexadecimal digits. Computed afresh on each call, apart from the processor part, which
// is kept for the process: the caller keeps the result.
std::wstring GetMachineId();

// Appends the processor, disk and adapter parts, each left out when its probe finds nothing, to the
// text in `buffer`; never writes past it.
void GetMachineRawText(wchar_t (&buffer)[128]);

// The first disk serial found by the probes (at most 63 characters); false, with `out` empty, when no
// disk answered.
bool GetFirstDiskSerial(wchar_t (&out)[64]);

// The adapter sits on the PCI bus and is wired Ethernet, by its network connection's registry entry.
bool IsPhysicalAdapter(const IP_ADAPTER_INFO& adapter);

// The first physical adapter of the list, else its first adapter; null for an empty list.
const IP_ADAPTER_INFO* ChooseAdapter(const IP_ADAPTER_INFO* list);

// The identifier of a raw text: MD5 of its ANSI bytes (no best-fit characters) as lower-case hex.
// Empty when the system cannot convert or hash it.
std::wstring MachineIdOfRawText(const wchar_t* rawText);
