#!/usr/bin/env python3
"""Writes a folder shaped like a Palworld dedicated-server world save, for the packing benchmark.

Three kinds of body:

- default: the older zlib-compressed saves (a short "PlZ" header followed by a zlib stream), as
  incompressible random bytes;
- --real-data: the game's 1.0 saves ("PlM" header, an Oodle-compressed body), with the statistics
  measured on real 1.0 Level.sav data: raw deflate at level 6 takes about 5.6 % off (level 1 a
  little less), Huffman coding alone about 1 %, and zlib runs on it as slowly as on random bytes.
  Made of random bytes whose byte values are skewed (14 of the 256 values are replaced by 14
  others, which then occur twice as often and get 7-bit Huffman codes: about 1.1 % off), broken
  after every run of about 42 bytes by a short copy (3 to 6 bytes) of earlier bytes at most 32 KiB
  back, and after every 50th run by a long copy (40 to 60 bytes): deflate's matches. Most of the
  saving comes from the short matches, which fast deflate encoders with a 4-byte minimum match
  (ISA-L) leave out, as they do on the real data;
- --compressible: structured text-like records, which deflate shrinks a lot.

Layout: Level.sav (most of the size), LevelMeta.sav, WorldOption.sav, Players/<id>.sav, and
backup/world/<timestamp>/ copies of Level.sav and LevelMeta.sav, as the server keeps them.
"""
import argparse
import os
import random
import struct

MIB = 1024 * 1024


def sav_header(size, magic=b"PlZ", kind=0x32):
    # Uncompressed length, compressed length, magic ("PlZ": zlib, "PlM": Oodle), save type.
    return struct.pack("<II", size * 3, size) + magic + bytes([kind])


# Byte values made twice as likely in the real-data body: 14 values are replaced by 14 others.
SKEWED_VALUES = 14
# Average run of random bytes between two copies; the short and long copies' lengths.
REAL_RUN = 42
SHORT_COPY = (3, 6)
LONG_COPY = (40, 60)
LONG_EVERY = 50
WINDOW = 32 * 1024


def skew_table(rng):
    values = list(range(256))
    rng.shuffle(values)
    table = bytearray(range(256))
    for i in range(SKEWED_VALUES):
        table[values[2 * i]] = values[2 * i + 1]
    return bytes(table)


def real_data_block(n, rng, table):
    out = bytearray(os.urandom(64).translate(table))
    runs = 0
    while len(out) < n:
        out += os.urandom(rng.randint(REAL_RUN // 2, REAL_RUN * 3 // 2)).translate(table)
        runs += 1
        length = rng.randint(*(LONG_COPY if runs % LONG_EVERY == 0 else SHORT_COPY))
        start = len(out) - rng.randint(length, min(len(out), WINDOW - 1))
        out += out[start:start + length]
    return bytes(out[:n])


def write_body(path, size, mode, rng):
    with open(path, "wb") as f:
        f.write(sav_header(size, b"PlM", 0x31) if mode == "real-data" else sav_header(size))
        table = skew_table(rng) if mode == "real-data" else None
        left = size
        block = 4 * MIB
        while left > 0:
            n = min(block, left)
            if mode == "real-data":
                f.write(real_data_block(n, rng, table))
            elif mode == "compressible":
                rows, length = [], 0
                while length < n:
                    rows.append(("{\"InstanceId\":\"%08x-%04x\",\"Level\":%d,\"Hp\":%d.000,"
                                 "\"CharacterID\":\"SheepBall\",\"Rank\":%d}\n" % (
                                     rng.getrandbits(32), rng.getrandbits(16), rng.randint(1, 55),
                                     rng.randint(100, 9000), rng.randint(0, 4))).encode())
                    length += len(rows[-1])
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
    kind = parser.add_mutually_exclusive_group()
    kind.add_argument("--compressible", action="store_true")
    kind.add_argument("--real-data", action="store_true")
    args = parser.parse_args()
    mode = "compressible" if args.compressible else "real-data" if args.real_data else "random"

    rng = random.Random(20240119)
    total = args.size_mb * MIB
    # Level.sav and its backup copies take nearly everything; the rest is small.
    level = int(total * 0.9 / (1 + args.backups * 0.8))
    backup_level = int(level * 0.8)
    os.makedirs(os.path.join(args.folder, "Players"), exist_ok=True)
    write_body(os.path.join(args.folder, "Level.sav"), level, mode, rng)
    write_body(os.path.join(args.folder, "LevelMeta.sav"), 2 * 1024, mode, rng)
    write_body(os.path.join(args.folder, "WorldOption.sav"), 12 * 1024, mode, rng)
    for i in range(args.players):
        player = "%08X000000000000000000000000.sav" % rng.getrandbits(32)
        write_body(os.path.join(args.folder, "Players", player),
                   rng.randint(40, 400) * 1024, mode, rng)
    for i in range(args.backups):
        stamp = "2024.01.%02d-%02d.%02d.%02d" % (10 + i, rng.randint(0, 23), rng.randint(0, 59),
                                                rng.randint(0, 59))
        folder = os.path.join(args.folder, "backup", "world", stamp)
        os.makedirs(folder, exist_ok=True)
        write_body(os.path.join(folder, "Level.sav"), backup_level, mode, rng)
        write_body(os.path.join(folder, "LevelMeta.sav"), 2 * 1024, mode, rng)


if __name__ == "__main__":
    main()
