#!/usr/bin/env python3
"""Fails when the product's folders stop forming layers.

Each folder may include only itself and the folders listed below it; so no two folders include each
other, directly or through a third, and nothing below `forms/` reaches the windows or the
application. A folder's `core/` part is portable: it includes only `core/` headers.
Usage: check_layers.py SOURCE_DIR, or check_layers.py --self-test (the check on a small tree that breaks
both rules).
"""
import os
import re
import sys
import tempfile

# Each folder with the folders it may use; the order is the one a reader meets them in, from the ground up.
ALLOWED = {
    "base": set(),
    "net": {"base"},
    "ui": {"base"},
    "browser": {"base", "ui"},
    "telemetry": {"base", "net"},
    "update": {"base", "net", "ui"},
    "forms": {"base", "net", "ui", "browser", "telemetry", "update"},
    "app": {"base", "net", "ui", "browser", "telemetry", "update", "forms"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def includes(path):
    with open(path, encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def product_files(root):
    for folder in ALLOWED:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp", ".h.in")):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def problems(root):
    found = []
    for rel in product_files(root):
        folder = rel.split(os.sep)[0]
        portable = "/core/" in rel.replace(os.sep, "/")
        for inc in includes(os.path.join(root, rel)):
            target = inc.split("/")[0] if "/" in inc else folder
            if "/" not in inc and not os.path.exists(os.path.join(root, os.path.dirname(rel), inc)):
                continue  # a generated header
            if target not in ALLOWED:
                continue  # a library's header
            if target != folder and target not in ALLOWED[folder]:
                found.append(f"{rel}: includes {inc}, above {folder}/")
            elif portable and "/" in inc and "/core/" not in inc:
                found.append(f"{rel}: portable code includes {inc}")
    return found


def self_test():
    tree = {
        "net/a.h": '#include "base/b.h"\n#include "update/c.h"\n',
        "update/c.h": '#include "net/a.h"\n',
        "base/core/d.h": '#include "base/b.h"\n#include "base/core/e.h"\n',
        "base/b.h": "", "base/core/e.h": "",
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        found = problems(root)
    expected = ["base/core/d.h: portable code includes base/b.h", "net/a.h: includes update/c.h, above net/"]
    print("\n".join(found))
    return 0 if sorted(found) == expected else 1


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = problems(root)
    for line in found:
        print(line)
    checked = sum(1 for _ in product_files(root))
    print(f"{checked} files checked, {len(found)} include(s) against the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
