"""What the end-to-end tests under Wine share: the Linux supplier emulator they talk to, a Wine
prefix's user folder, ending a prefix's wineserver with every Windows process it runs, and world
folders as the game writes them."""
import os
import subprocess
import tempfile


def start_supplier_emulator(emulator, serial, state_dir):
    """Starts the Linux supplier emulator on 127.0.0.1 with a port of its own; returns the process
    and its base address (None when it did not start)."""
    process = subprocess.Popen(
        [emulator, "--port", "0", "--serial", serial, "--state-dir", state_dir,
         "--max-lifetime", "900"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline().strip()
    if not line.startswith("listening http://127.0.0.1:"):
        return process, None
    return process, line[len("listening "):]


def stop_supplier_emulator(process, limit):
    process.terminate()
    process.wait(timeout=limit)
    process.stdout.close()


def end_prefix(prefix, wine_run):
    """Ends the prefix's wineserver with every Windows process still running in it, then puts the
    prefix in wine-run's trash (beside the build's Wine template), which a later run empties.

    Wine finds a prefix's wineserver by the prefix folder's inode: a prefix removed at once frees
    it for the next new prefix, whose program could then meet this wineserver while it is still
    ending. Where the trash is on another file system, the prefix is left to the caller's clean-up.
    """
    if not os.path.isdir(prefix):
        return
    env = dict(os.environ, WINEPREFIX=prefix)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
    trash = os.path.join(os.path.dirname(os.path.abspath(wine_run)), "wine", "trash")
    try:
        os.makedirs(trash, exist_ok=True)
        kept = tempfile.mkdtemp(prefix="e2e.", dir=trash)
        os.rename(prefix, os.path.join(kept, "prefix"))
    except OSError:
        pass


def user_folder(prefix):
    """drive_c/users/<the Wine user> of the prefix, as a Linux path (None unless exactly one)."""
    users = os.path.join(prefix, "drive_c", "users")
    names = [name for name in os.listdir(users) if name != "Public"]
    return os.path.join(users, names[0]) if len(names) == 1 else None


def save_bytes(size, seed):
    """A .sav as the game writes it: two lengths, "PlZ", the type, then bytes that do not compress."""
    body = bytearray()
    state = seed
    while len(body) < size:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        body += state.to_bytes(4, "little")
    body = bytes(body[:size])
    return len(body).to_bytes(4, "little") + len(body).to_bytes(4, "little") + b"PlZ\x31" + body


def make_world(folder, player_file, seed):
    os.makedirs(os.path.join(folder, "Players"), exist_ok=True)
    with open(os.path.join(folder, "Level.sav"), "wb") as f:
        f.write(save_bytes(300000, seed))
    with open(os.path.join(folder, "LevelMeta.sav"), "wb") as f:
        f.write(save_bytes(2000, seed + 1))
    with open(os.path.join(folder, "WorldOption.sav"), "wb") as f:
        f.write(b"option " * 500)
    with open(os.path.join(folder, "Players", player_file), "wb") as f:
        f.write(save_bytes(5000, seed + 2))
    # Fixed times, so that both archives carry the same ones.
    for root, _, files in os.walk(folder):
        for name in files:
            os.utime(os.path.join(root, name), (1700000000, 1700000000))
