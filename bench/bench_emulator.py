"""Pieces the upload benchmarks share: the save folders they pack (the same folders and markers as
run_saves_bench.sh, so the scripts share them) and the supplier emulator they send to."""

import hashlib
import json
import os
import subprocess
import sys
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERIAL = "BENCH-SERIAL-0001"


def make_folder(work, kind, size_mb):
    """The save folder of `kind` ("realistic", or a make_save_folder.py mode) in `work`, made once
    per size and version of make_save_folder.py; an earlier one is replaced."""
    folder = os.path.join(work, kind)
    with open(os.path.join(HERE, "make_save_folder.py"), "rb") as script:
        version = hashlib.sha1(script.read()).hexdigest()[:8]
    marker = os.path.join(work, f".made-{kind}-{size_mb}-{version}")
    if not os.path.exists(marker):
        subprocess.run(["rm", "-rf", folder] + [os.path.join(work, name) for name in
                                                 os.listdir(work) if name.startswith(
                                                     f".made-{kind}-")], check=True)
        extra = [] if kind == "realistic" else ["--" + kind]
        subprocess.run([sys.executable, os.path.join(HERE, "make_save_folder.py"), folder,
                        "--size-mb", str(size_mb)] + extra, check=True)
        open(marker, "w").close()
    return folder


def start_emulator(emulator, work, state_name, lifetime_seconds):
    """Starts the emulator with its state in work/state_name; returns the process and its URL."""
    process = subprocess.Popen(
        [emulator, "--serial", SERIAL, "--state-dir", os.path.join(work, state_name),
         "--max-lifetime", str(lifetime_seconds)],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline().strip()
    if not line.startswith("listening "):
        process.kill()
        sys.exit("the emulator did not start: " + line)
    return process, line[len("listening "):]


def control(url, method, path, body=None):
    """One call of the emulator's control API; its JSON answer, if any."""
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(url + "__control/" + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.load(reply) if reply.headers.get("Content-Type", "").startswith(
            "application/json") else None


def uploads(url):
    """The uploads the emulator has taken whole."""
    return control(url, "GET", "state")["uploads"]
