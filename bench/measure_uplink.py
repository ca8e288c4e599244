#!/usr/bin/env python3
"""The whole upload on a limited uplink: what the user waits for from the click to the answer.

Uploads one world (made by make_save_folder.py, --real-data by default) to the supplier emulator
on loopback, whose `read_bytes_per_sec` fault reads the request body no faster than the uplink,
with `quillet-cli saves upload` and with `zip -r -8` followed by `curl -F`, in alternating pairs.
Pack time and transfer time are reported apart:

- quillet: pack time is from the start to the first "Sending" progress line, transfer time from
  there to the end of the process (the answer included);
- zip + curl: the two processes' own times.

    bench/measure_uplink.py QUILLET_CLI SUPPLIER_EMULATOR [WORK_DIR]
        [--size-mb 60] [--kind real-data] [--rates 6.25,1.25] [--runs 3]

Not a test: it asserts nothing about speed; it prints the numbers (and appends them to
WORK_DIR/uplink.md).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_emulator import SERIAL, control, make_folder, start_emulator, uploads

AGENT = "PC/Windows/windows10.0.19045x64/10/Kestrun-PC/2.13.0/0A1B2C3D4E5F/zh_cn"
COVER = "api/pw_supplier/v1/server/saved_game/action/cover"


def quillet_run(cli, url, folder, work):
    # A new state folder for each run: the restart an upload causes starts a cool-down that would
    # refuse the next upload.
    state = tempfile.mkdtemp(prefix="uplink-state-", dir=work)
    env = dict(os.environ, QUILLET_SERIAL=SERIAL,
               XDG_CACHE_HOME=os.path.join(work, "uplink-cache"),
               XDG_CONFIG_HOME=os.path.join(work, "uplink-config"),
               XDG_STATE_HOME=state, QUILLET_CONFIG=os.path.join(work, "no-such.conf"))
    started = time.monotonic()
    process = subprocess.Popen([cli, "--api-base-url=" + url, "--yes", "saves", "upload", folder],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=env)
    sending = None
    for raw in process.stderr:
        if sending is None and raw.startswith(b"Sending"):
            sending = time.monotonic()
    code = process.wait()
    ended = time.monotonic()
    shutil.rmtree(state, ignore_errors=True)
    if code != 0 or sending is None:
        sys.exit(f"quillet-cli saves upload failed (exit code {code})")
    return sending - started, ended - sending


def zip_curl_run(url, folder, work):
    archive = os.path.join(work, "uplink-zip.zip")
    if os.path.exists(archive):
        os.remove(archive)
    started = time.monotonic()
    subprocess.run(["zip", "-q", "-r", "-8", archive, "."], cwd=folder, check=True)
    packed = time.monotonic()
    subprocess.run(["curl", "-sS", "-f", "-o", "/dev/null", "-A", AGENT, "-H", "Token: " + SERIAL,
                    "-H", "Client-Language: en", "-H", "Product-Line: VD",
                    "-F", "file=@" + archive, url + COVER], check=True)
    ended = time.monotonic()
    return packed - started, ended - packed, os.path.getsize(archive)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("emulator")
    parser.add_argument("work", nargs="?",
                        default=os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                             "quillet-saves-bench"))
    parser.add_argument("--size-mb", type=int, default=60)
    parser.add_argument("--kind", default="real-data",
                        choices=["real-data", "realistic", "compressible"])
    parser.add_argument("--rates", default="6.25,1.25", help="uplinks in MB/s (10^6 bytes)")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    folder = make_folder(work, args.kind, args.size_mb)
    cli = os.path.abspath(args.cli)
    emulator, url = start_emulator(os.path.abspath(args.emulator), work, "uplink-emulator", 7200)
    lines = [f"## Upload on a limited uplink, {args.kind} folder of {args.size_mb} MiB, "
             f"median of {args.runs} alternating pairs", "",
             "| uplink | tool | archive | pack | transfer | total | total quillet/zip+curl |",
             "|---|---|---|---|---|---|---|"]
    try:
        for rate in [float(r) for r in args.rates.split(",")]:
            control(url, "POST", "fault", {"endpoint": "SavedGameCover",
                                           "read_bytes_per_sec": int(rate * 1e6)})
            ours, theirs, ratios = [], [], []
            ours_bytes = theirs_bytes = 0
            for _ in range(args.runs):
                pack, send = quillet_run(cli, url, folder, work)
                ours.append((pack, send))
                ours_bytes = uploads(url)[-1]["size"]
                zpack, zsend, theirs_bytes = zip_curl_run(url, folder, work)
                theirs.append((zpack, zsend))
                ratios.append((pack + send) / (zpack + zsend))
            for name, runs, size in (("quillet-cli saves upload", ours, ours_bytes),
                                     ("zip -r -8 + curl -F", theirs, theirs_bytes)):
                pack = statistics.median(r[0] for r in runs)
                send = statistics.median(r[1] for r in runs)
                total = statistics.median(r[0] + r[1] for r in runs)
                ratio = f"{statistics.median(ratios):.3f}" if runs is ours else ""
                lines.append(f"| {rate:g} MB/s | {name} | {size / 1048576:.1f} MiB | "
                             f"{pack:.2f} s | {send:.2f} s | {total:.2f} s | {ratio} |")
        control(url, "DELETE", "fault")
    finally:
        emulator.terminate()
        emulator.wait()
    text = "\n".join(lines) + "\n"
    print(text)
    with open(os.path.join(work, "uplink.md"), "a") as out:
        out.write(text + "\n")


if __name__ == "__main__":
    main()
