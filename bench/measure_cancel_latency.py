#!/usr/bin/env python3
"""Cancel latency of the save upload: how long quillet-cli takes to stop after Ctrl+C.

Runs `quillet-cli saves upload` on the realistic bench folder (made by make_save_folder.py, 200 MiB
by default) against the supplier emulator on loopback, sends SIGINT once the progress on standard
error shows the chosen stage at the chosen percent, and measures the time until the process has
ended. That time is an upper bound of the job's own cancel latency (it includes the program's
shutdown). Each run also checks what cancel promises: exit code 130, no upload in the emulator's
state, and an empty archive folder.

    bench/measure_cancel_latency.py QUILLET_CLI SUPPLIER_EMULATOR [WORK_DIR]
        [--size-mb 200] [--runs 5] [--at-percent 30]

Not a test: it asserts nothing about speed; it prints the numbers (and appends them to
WORK_DIR/cancel-latency.md).
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

from bench_emulator import SERIAL, make_folder, start_emulator, uploads



def one_run(cli, url, folder, work, stage, at_percent):
    cache = os.path.join(work, "cancel-cache")  # the archive's private folder is cache/quillet
    env = dict(os.environ, QUILLET_SERIAL=SERIAL, XDG_CACHE_HOME=cache,
               XDG_CONFIG_HOME=os.path.join(work, "cancel-config"),
               XDG_STATE_HOME=os.path.join(work, "cancel-state"),
               QUILLET_CONFIG=os.path.join(work, "no-such.conf"))
    before = len(uploads(url))
    process = subprocess.Popen(
        [cli, "--api-base-url=" + url, "--yes", "saves", "upload", folder],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    sent_at = None
    for raw in process.stderr:
        line = raw.decode(errors="replace")
        if not line.startswith(stage):
            continue
        percent = int(line[len(stage):].split("%")[0])
        if percent >= at_percent:
            sent_at = time.monotonic()
            process.send_signal(signal.SIGINT)
            break
    if sent_at is None:
        process.wait()
        return None, f"never reached {stage} {at_percent}%"
    for _ in process.stderr:  # the rest of its output; closing the pipe would end it by SIGPIPE
        pass
    code = process.wait()
    latency = time.monotonic() - sent_at
    problems = []
    if code != 130:
        problems.append(f"exit code {code}")
    if len(uploads(url)) != before:
        problems.append("an upload reached the emulator")
    archive_folder = os.path.join(cache, "quillet")
    left = os.listdir(archive_folder) if os.path.isdir(archive_folder) else []
    if left:
        problems.append(f"left in the archive folder: {left}")
    return latency, "; ".join(problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("emulator")
    parser.add_argument("work", nargs="?",
                        default=os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                             "quillet-saves-bench"))
    parser.add_argument("--size-mb", type=int, default=200)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--at-percent", type=int, default=30)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    folder = make_folder(work, "realistic", args.size_mb)
    emulator, url = start_emulator(os.path.abspath(args.emulator), work, "cancel-emulator", 3600)
    lines = [f"## Cancel latency, {args.size_mb} MiB folder, Ctrl+C at {args.at_percent}%", "",
             "| Stage | runs | min | median | max | problems |", "|---|---|---|---|---|---|"]
    try:
        for stage in ("Packing", "Sending"):
            latencies, problems = [], []
            for _ in range(args.runs):
                latency, problem = one_run(os.path.abspath(args.cli), url, folder, work, stage,
                                           args.at_percent)
                if latency is not None:
                    latencies.append(latency)
                if problem:
                    problems.append(problem)
            if latencies:
                lines.append(f"| {stage} | {len(latencies)} | {min(latencies) * 1000:.0f} ms | "
                             f"{statistics.median(latencies) * 1000:.0f} ms | "
                             f"{max(latencies) * 1000:.0f} ms | {'; '.join(problems) or 'none'} |")
            else:
                lines.append(f"| {stage} | 0 | | | | {'; '.join(problems)} |")
    finally:
        emulator.terminate()
        emulator.wait()
    text = "\n".join(lines) + "\n"
    print(text)
    with open(os.path.join(work, "cancel-latency.md"), "a") as out:
        out.write(text + "\n")


if __name__ == "__main__":
    main()
