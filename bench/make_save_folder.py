#!/usr/bin/env python3
"""Writes a folder shaped like a Palworld dedicated-server world save, for the packing benchmark.

Three kinds of body:

- default: the older zlib-compressed saves (a short "PlZ" header followed by a zlib stream), as
  incompressible random bytes;
- --real-data: the game's 1.0 saves ("PlM" header, an Oodle-compressed body), with the deflate
  statistics measured on real 1.0 Level.sav data: raw deflate output over input at zlib level 6
  0.9436, zlib level 1 0.9490, igzip level 3 0.9581, level 2 0.9638, level 1 0.9665; Huffman
  coding alone 0.989; zlib runs on it about as slowly as on random bytes. See RealDataBody for
  how each engine's share is made;
- --compressible: structured text-like records, which deflate shrinks a lot.

Layout: Level.sav (most of the size), LevelMeta.sav, WorldOption.sav, Players/<id>.sav, and
backup/world/<timestamp>/ copies of Level.sav and LevelMeta.sav, as the server keeps them.
"""
import argparse
import collections
import os
import random
import struct

MIB = 1024 * 1024


def sav_header(size, magic=b"PlZ", kind=0x32):
    # Uncompressed length, compressed length, magic ("PlZ": zlib, "PlM": Oodle), save type.
    return struct.pack("<II", size * 3, size) + magic + bytes([kind])


# Byte values made twice as likely in the real-data body: 14 values are replaced by 14 others.
SKEWED_VALUES = 14
# Average run of random bytes between two events.
REAL_RUN = 26
# What follows a run, by probability (the rest of the time nothing: the next run):
NEAR_THREE = 0.340  # a copy of 3 bytes from at most 64 back
FAR_FOUR = 0.193  # a copy of 4 bytes from 8 to 32 KiB back
LAZY_TRAP = 0.155  # a short match that hides a longer one a byte later
DEEP_COPY = 0.1845  # one of a few 4-byte tokens, or a copy from an older occurrence of one
TOKENS = 4
TOKEN_REACH = 4096  # how far back the older occurrences are looked for
WINDOW = 32 * 1024


def skew_table(rng):
    values = list(range(256))
    rng.shuffle(values)
    table = bytearray(range(256))
    for i in range(SKEWED_VALUES):
        table[values[2 * i]] = values[2 * i + 1]
    return bytes(table)


class RealDataBody:
    """Bytes with the deflate statistics of the game's 1.0 saves, made in pieces of any size.

    Random bytes through a table that skews their values (Huffman coding alone takes about 1 %
    off), each run of them followed by one of four kinds of match, each of which one family of
    deflate encoders finds and another misses, as on the real data:
    - a 3-byte copy from close by: zlib finds it, igzip (4-byte minimum match) does not;
    - a 4-byte copy from 8 to 32 KiB back: zlib finds it, igzip only while its hash table (8 Ki
      entries at level 1, 32 Ki at levels 2 and 3, one position each) still holds the source;
    - a lazy trap: a byte x and 3 bytes of a source S, then after a run x and 6 bytes of S. A
      greedy parser (zlib level 1, igzip levels 1 and 2) takes the 4-byte match at x and loses
      the 6-byte one a byte later; a lazy one (zlib level 6, igzip level 3) takes the 6 bytes;
    - a deep copy: one of 4 tokens (4 bytes) recurs every few hundred bytes; a copy of 6 to 10
      bytes that starts at an older occurrence (not among the 5 newest) is found whole by zlib
      level 6's long hash chains, while zlib level 1 (4 chain steps) and igzip (one position per
      hash) find the newest occurrence, and with it only the token.
    """

    def __init__(self, rng):
        self.rng = rng
        self.table = skew_table(rng)
        self.tokens = [rng.randbytes(4).translate(self.table) for _ in range(TOKENS)]
        self.places = [collections.deque() for _ in range(TOKENS)]  # absolute offsets
        self.out = bytearray(rng.randbytes(64).translate(self.table))
        self.base = 0  # absolute offset of out[0]
        self.given = 0  # bytes handed out

    def run(self):
        rng = self.rng
        return rng.randbytes(rng.randint(REAL_RUN // 2, REAL_RUN * 3 // 2)).translate(self.table)

    def grow(self):
        rng, out = self.rng, self.out
        out += self.run()
        kind = rng.random()
        if kind < NEAR_THREE:
            back = rng.randint(3, 64)
            out += out[-back:len(out) - back + 3]
        elif kind < NEAR_THREE + FAR_FOUR:
            if self.base + len(out) < WINDOW:
                return
            start = len(out) - rng.randint(8192, WINDOW - 1)
            out += out[start:start + 4]
        elif kind < NEAR_THREE + FAR_FOUR + LAZY_TRAP:
            start = len(out) - rng.randint(8, min(self.base + len(out), 2048))
            x = rng.randbytes(1).translate(self.table)
            out += x + out[start:start + 3] + bytes([out[start + 3] ^ 0x55])
            out += self.run()
            out += x + out[start:start + 6]
        elif kind < NEAR_THREE + FAR_FOUR + LAZY_TRAP + DEEP_COPY:
            token = rng.randrange(TOKENS)
            places = self.places[token]
            here = self.base + len(out)
            while places and places[0] < here - TOKEN_REACH:
                places.popleft()
            if len(places) > 5:
                start = places[rng.randrange(len(places) - 5)] - self.base
                places.append(here)
                out += out[start:start + rng.randint(6, 10)]
            else:
                places.append(here)
                out += self.tokens[token]

    def take(self, n):
        """The next n bytes."""
        while self.base + len(self.out) < self.given + n:
            self.grow()
        begin = self.given - self.base
        piece = bytes(self.out[begin:begin + n])
        self.given += n
        # Keep one window of history.
        drop = max(0, self.given - self.base - 2 * WINDOW)
        if drop:
            del self.out[:drop]
            self.base += drop
        return piece


def write_body(path, size, mode, rng):
    with open(path, "wb") as f:
        f.write(sav_header(size, b"PlM", 0x31) if mode == "real-data" else sav_header(size))
        body = RealDataBody(rng) if mode == "real-data" else None
        left = size
        block = 4 * MIB
        while left > 0:
            n = min(block, left)
            if mode == "real-data":
                f.write(body.take(n))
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
