#!/usr/bin/env python3
"""Reads an upload archive with Python's zipfile (an independent reader) and prints one JSON
object: every entry's header fields, whether the archive tests clean, and whether each entry's
data equals the file of the same relative path in the given folder."""
import hashlib
import json
import os
import sys
import zipfile


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    result = {"entries": [], "testzip": None, "all_match": True}
    with zipfile.ZipFile(archive) as z:
        result["testzip"] = z.testzip()
        result["comment"] = z.comment.decode("latin-1")
        for info in z.infolist():
            data = z.read(info)
            name = info.filename
            if not info.flag_bits & 0x800:
                # Names are UTF-8 bytes without the UTF-8 flag; zipfile decoded them as CP437.
                name = name.encode("cp437").decode("utf-8")
            source = os.path.join(folder, name)
            try:
                with open(source, "rb") as f:
                    match = hashlib.sha256(f.read()).digest() == hashlib.sha256(data).digest()
            except OSError:
                match = False
            result["all_match"] = result["all_match"] and match
            result["entries"].append({
                "name": name,
                "method": info.compress_type,
                "flags": info.flag_bits,
                "create_version": info.create_version,
                "create_system": info.create_system,
                "extract_version": info.extract_version,
                "external_attr": info.external_attr,
                "date_time": list(info.date_time),
                "crc": info.CRC,
                "compress_size": info.compress_size,
                "file_size": info.file_size,
                "extra": info.extra.hex(),
                "match": match,
            })
    print(json.dumps(result))


if __name__ == "__main__":
    main()
