#!/usr/bin/env python3
"""Packs the skin sources into one ZIP archive and writes it out as a C++ byte array.

Usage: pack_skin.py SOURCE_DIR OUT_ZIP OUT_CPP FILE...   (FILE relative to SOURCE_DIR, "/"-separated)

The archive is reproducible: entries sorted by name, fixed time stamps. Pictures that are already
compressed are stored; everything else is deflated.
"""
import os
import sys
import zipfile

STORED_SUFFIXES = (".png", ".jpg", ".jpeg", ".gif", ".webp", ".zip")
FIXED_TIME = (2024, 1, 1, 0, 0, 0)


def pack(source_dir, out_zip, names):
    tmp = out_zip + ".tmp"
    with zipfile.ZipFile(tmp, "w") as archive:
        for name in sorted(names):
            with open(os.path.join(source_dir, name), "rb") as handle:
                data = handle.read()
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.external_attr = 0o644 << 16
            stored = name.lower().endswith(STORED_SUFFIXES)
            info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=None if stored else 9)
    os.replace(tmp, out_zip)
    with open(out_zip, "rb") as handle:
        return handle.read()


def write_cpp(out_cpp, data):
    lines = [
        "// Generated from the skin folder at build time; do not edit.",
        '#include "skin/embedded_skin.h"',
        "",
        "namespace {",
        "alignas(8) const unsigned char kSkinArchive[] = {",
    ]
    for start in range(0, len(data), 20):
        chunk = data[start:start + 20]
        lines.append("  " + ",".join(str(b) for b in chunk) + ",")
    lines += [
        "};",
        "}  // namespace",
        "",
        "namespace quillet {",
        "QByteArray EmbeddedSkinArchive() {",
        "  return QByteArray::fromRawData(reinterpret_cast<const char*>(kSkinArchive),",
        f"                                 {len(data)});",
        "}",
        "}  // namespace quillet",
        "",
    ]
    tmp = out_cpp + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as handle:
        handle.write("\n".join(lines))
    os.replace(tmp, out_cpp)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    source_dir, out_zip, out_cpp, names = argv[1], argv[2], argv[3], argv[4:]
    write_cpp(out_cpp, pack(source_dir, out_zip, names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
