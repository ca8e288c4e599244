#!/usr/bin/env python3
"""Reads upload archives with Python's zipfile (an independent reader) and prints one JSON object
per archive: whether its central directory was read, whether every entry's CRC checks out
(testzip), its entry names, the generation its "generation.txt" names, and whether every other
entry equals the file of the same relative path in the given folder."""
import json
import os
import sys
import zipfile


def check(archive, folder):
    result = {"archive": archive, "readable": False, "testzip": None, "names": [],
              "generation": None, "others_match": True}
    try:
        with zipfile.ZipFile(archive) as z:
            result["readable"] = True
            result["testzip"] = z.testzip()
            result["names"] = sorted(i.filename for i in z.infolist())
            for name in result["names"]:
                data = z.read(name)
                if name == "generation.txt":
                    result["generation"] = int(data.split()[1])
                    continue
                with open(os.path.join(folder, name), "rb") as f:
                    result["others_match"] = result["others_match"] and f.read() == data
    except (zipfile.BadZipFile, OSError, ValueError, IndexError, EOFError) as error:
        result["error"] = repr(error)
    return result


def main():
    folder = sys.argv[1]
    for archive in sys.argv[2:]:
        print(json.dumps(check(archive, folder)))


if __name__ == "__main__":
    main()
