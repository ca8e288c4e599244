#!/usr/bin/env python3
"""Writes a folder shaped like a Palworld dedicated-server world save, for the packing benchmark.

The game stores its .sav files already compressed (a short "PlZ" header followed by a zlib
stream), so by default their bodies are incompressible bytes. With --compressible the bodies are
structured text-like records instead, which deflate shrinks a lot.

Layout: Level.sav (most of the size), LevelMeta.sav, WorldOption.sav, Players/<id>.sav, and
backup/world/<timestamp>/ copies of Level.sav and LevelMeta.sav, as the server keeps them.
"""
import argparse
import os
import random
import struct

MIB = 1024 * 1024


def sav_header(size, kind=0x32):
    # Uncompressed length, compressed length, magic "PlZ", save type.
    return struct.pack("<II", size * 3, size) + b"PlZ" + bytes([kind])


def write_body(path, size, compressible, rng):
    with open(path, "wb") as f:
        f.write(sav_header(size))
        left = size
        block = 4 * MIB
        while left > 0:
            n = min(block, left)
            if compressible:
                rows = []
                while sum(len(r) for r in rows) < n:
                    rows.append(("{\"InstanceId\":\"%08x-%04x\",\"Level\":%d,\"Hp\":%d.000,"
                                 "\"CharacterID\":\"SheepBall\",\"Rank\":%d}\n" % (
                                     rng.getrandbits(32), rng.getrandbits(16), rng.randint(1, 55),
                                     rng.randint(100, 9000), rng.randint(0, 4))).encode())
                f.write(b"".join(rows)[:n])
            else:
                f.write(os.urandom(n))
            left -= n


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder")
    parser.add_argument("--size-mb", type=int, default=300, help="total size in MiB (about)")
    parser.add_argument("--players", type=int, default=24)
    parser.add_argument("--backups", type=int, default=3)
    parser.add_argument("--compressible", action="store_true")
    args = parser.parse_args()

    rng = random.Random(20240119)
    total = args.size_mb * MIB
    # Level.sav and its backup copies take nearly everything; the rest is small.
    level = int(total * 0.9 / (1 + args.backups * 0.8))
    backup_level = int(level * 0.8)
    os.makedirs(os.path.join(args.folder, "Players"), exist_ok=True)
    write_body(os.path.join(args.folder, "Level.sav"), level, args.compressible, rng)
    write_body(os.path.join(args.folder, "LevelMeta.sav"), 2 * 1024, args.compressible, rng)
    write_body(os.path.join(args.folder, "WorldOption.sav"), 12 * 1024, args.compressible, rng)
    for i in range(args.players):
        player = "%08X000000000000000000000000.sav" % rng.getrandbits(32)
        write_body(os.path.join(args.folder, "Players", player),
                   rng.randint(40, 400) * 1024, args.compressible, rng)
    for i in range(args.backups):
        stamp = "2024.01.%02d-%02d.%02d.%02d" % (10 + i, rng.randint(0, 23), rng.randint(0, 59),
                                                rng.randint(0, 59))
        folder = os.path.join(args.folder, "backup", "world", stamp)
        os.makedirs(folder, exist_ok=True)
        write_body(os.path.join(folder, "Level.sav"), backup_level, args.compressible, rng)
        write_body(os.path.join(folder, "LevelMeta.sav"), 2 * 1024, args.compressible, rng)


if __name__ == "__main__":
    main()
