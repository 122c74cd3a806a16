#!/usr/bin/env python3
"""Fails when a Windows program we ship would not start on a clean Windows: it imports a DLL that is
not part of every Windows the launcher runs on (7 and later, 32- or 64-bit).

Reads the import and delay-import tables from the PE headers itself (PE32 and PE32+), so nothing
depends on another tool's text output.

    check_imports.py [--allow NAME,NAME...] PROGRAM...
"""
import os
import struct
import sys

# The DLLs our programs may import, each shipped with every Windows the launcher runs on (7 and later),
# and why we need it.
SYSTEM_DLLS = {
    "kernel32.dll": "processes, threads, files, memory: every program",
    "msvcrt.dll": "the C runtime mingw-w64 links against, a system component of every Windows",
    "user32.dll": "windows, messages, menus, message boxes",
    "gdi32.dll": "drawing, fonts, regions",
    "msimg32.dll": "AlphaBlend and TransparentBlt of the skin",
    "gdiplus.dll": "decoding the skin's PNG pictures",
    "advapi32.dll": "registry (run at logon, netbar probes), process tokens",
    "shell32.dll": "ShellExecute, the tray icon, special folders",
    "shlwapi.dll": "PathFileExists",
    "ole32.dll": "COM and the OLE site of the browser control",
    "oleaut32.dll": "BSTR, VARIANT and SAFEARRAY of the script bridge",
    "wininet.dll": "HTTP requests and the URL cache",
    "iphlpapi.dll": "adapter addresses for the machine identifier",
    "bcrypt.dll": "SHA-256 of the files the launcher installs (CNG, every Windows since Vista)",
}

IMPORT_DIRECTORY, DELAY_IMPORT_DIRECTORY = 1, 13


class PeError(Exception):
    pass


class PeImage:
    """The parts of a PE file needed to list the DLLs it imports."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        sections, optional_size = self.unpack("<H12xH", pe + 6)
        self.optional = pe + 24
        magic = self.unpack("<H", self.optional)[0]
        if magic not in (0x10B, 0x20B):
            raise PeError("unknown optional header magic 0x%x" % magic)
        self.wide = magic == 0x20B
        self.image_base = self.unpack("<Q", self.optional + 24)[0] if self.wide else self.u32(self.optional + 28)
        self.directory_count = self.u32(self.optional + (108 if self.wide else 92))
        self.directories = self.optional + (112 if self.wide else 96)
        first = self.optional + optional_size
        self.sections = [self.unpack("<8xIIII", first + 40 * i) for i in range(sections)]

    def unpack(self, layout, offset):
        end = offset + struct.calcsize(layout)
        if offset < 0 or end > len(self.data):
            raise PeError("truncated at offset 0x%x" % offset)
        return struct.unpack_from(layout, self.data, offset)

    def u32(self, offset):
        return self.unpack("<I", offset)[0]

    def directory(self, index):
        if index >= self.directory_count:
            return 0, 0
        return self.unpack("<II", self.directories + 8 * index)

    def offset_of(self, rva):
        for virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise PeError("address 0x%x lies in no section" % rva)

    def text_at(self, rva):
        start = self.offset_of(rva)
        end = self.data.find(b"\0", start)
        if end < 0:
            raise PeError("unterminated name at 0x%x" % rva)
        return self.data[start:end].decode("ascii", "replace")

    def descriptors(self, index, size, name_field):
        """The DLL-name addresses of a descriptor table, up to its terminating entry."""
        rva = self.directory(index)[0]
        if rva == 0:
            return
        offset = self.offset_of(rva)
        while True:
            entry = self.unpack("<%dI" % (size // 4), offset)
            if not any(entry):
                return
            yield entry, entry[name_field]
            offset += size

    def imported_dlls(self):
        names = [self.text_at(name) for _, name in self.descriptors(IMPORT_DIRECTORY, 20, 3)]
        for entry, name in self.descriptors(DELAY_IMPORT_DIRECTORY, 32, 1):
            # Attribute bit 0 clear: the old layout, which holds addresses rather than RVAs.
            names.append(self.text_at(name if entry[0] & 1 else name - self.image_base))
        return names


def check(path, allowed):
    """Prints the program's imports and every DLL outside `allowed`; answers whether it passes."""
    name = os.path.basename(path)
    try:
        with open(path, "rb") as program:
            dlls = sorted({dll.lower() for dll in PeImage(program.read()).imported_dlls()})
    except (OSError, PeError) as error:
        print("%s: cannot read its imports: %s" % (name, error))
        return False
    print("%s: %s" % (name, " ".join(dlls) or "(none)"))
    if not dlls:
        # Every Windows program imports something: an empty list means the table was misread.
        print("%s: no imports found" % name)
        return False
    outside = [dll for dll in dlls if dll not in allowed]
    for dll in outside:
        print("%s imports %s, which is not on the list of system DLLs" % (name, dll))
    return not outside


def main(arguments):
    allowed = set(SYSTEM_DLLS)
    if len(arguments) >= 2 and arguments[0] == "--allow":
        allowed = {dll.lower() for dll in arguments[1].split(",")}
        arguments = arguments[2:]
    if not arguments:
        print(__doc__.strip())
        return 2
    failed = [path for path in arguments if not check(path, allowed)]
    print("%d of %d programs import only system DLLs" % (len(arguments) - len(failed), len(arguments)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
