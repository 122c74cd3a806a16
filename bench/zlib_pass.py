#!/usr/bin/env python3
"""Yardsticks for the native publisher, through the same zlib and libcrypto it links:
  zlib_pass.py zlib DIR    one zlib pass (level 6, one thread) over every file below DIR, 1 MiB pieces
  zlib_pass.py sha DIR     one SHA-256 pass over the same bytes, one digest per file
Each prints its wall time like publish_bench does."""
import hashlib
import os
import sys
import time
import zlib


def files(folder):
    for root, _, names in sorted(os.walk(folder)):
        for name in sorted(names):
            yield os.path.join(root, name)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("zlib", "sha"):
        sys.exit("usage: zlib_pass.py zlib|sha DIR")
    mode, folder = sys.argv[1], sys.argv[2]
    start, read, written = time.monotonic(), 0, 0
    for path in files(folder):
        worker = zlib.compressobj(6) if mode == "zlib" else hashlib.sha256()
        with open(path, "rb") as file:
            while piece := file.read(1 << 20):
                read += len(piece)
                if mode == "zlib":
                    written += len(worker.compress(piece))
                else:
                    worker.update(piece)
        if mode == "zlib":
            written += len(worker.flush())
        else:
            worker.hexdigest()
    took = time.monotonic() - start
    name = "zlib pass" if mode == "zlib" else "sha256 pass"
    print(f"{name}: {took:.2f} s, {read / 1048576:.1f} MiB in, {written / 1048576:.1f} MiB out")


if __name__ == "__main__":
    main()
