#!/usr/bin/env python3
"""The Windows packages under Wine: the installer, its uninstaller, and the portable zip.

Each test runs in a Wine prefix of its own (made by wine-run from the build's template) whose
wineserver is ended at its end with every Windows process it ran, also when the test fails. The
packaged programs run with no DLL folder of the build on their PATH (QUILLET_WINE_OWN_DLLS=1): they
find what they need beside themselves or in Windows, as on a machine without the build.

    package_test.py WINE_RUN SETUP_EXE ZIP VERSION PROGRAMS LINUX_EMULATOR OBJDUMP TEST

PROGRAMS is the comma-separated list of programs the build makes (quillet-cli.exe, and quillet.exe
once the window builds for Windows); both packages must hold exactly those.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.request
import zipfile

import wine_e2e

WINE_RUN, SETUP_EXE, ZIP, VERSION, PROGRAMS, LINUX_EMULATOR, OBJDUMP = sys.argv[1:8]
PROGRAMS = PROGRAMS.split(",")
SERIAL = "WIN-PACKAGE-SERIAL-1"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quillet"
ENVIRONMENT_KEY = "HKCU\\Environment"
VERSION_LINES = {"quillet-cli.exe": "quillet-cli (quillet) %s" % VERSION,
                 "quillet.exe": "quillet %s" % VERSION}
# Every wait has a bound far above what the step takes; none is a measured time.
RUN_LIMIT = 120


def windows_path(path):
    """The Windows name of a Linux path (Wine's Z: drive)."""
    return "Z:" + path.replace("/", "\\")


def first_bytes(path):
    with open(path, "rb") as f:
        return f.read(4)


def registry_mentions(text):
    """The lines of an exported registry that name quillet."""
    return {line for line in text.splitlines() if "quillet" in line.lower()}


def files_under(folder):
    """Every file below `folder`, as relative paths with "/"."""
    found = set()
    for root, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


class WindowsPackages(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quillet-win-package-", dir=os.environ.get("TMPDIR"))
        self.prefix = os.path.join(self.work, "prefix")
        self.emulator = None
        self.addCleanup(self.end_prefix)
        with zipfile.ZipFile(ZIP) as archive:
            self.zip_names = archive.namelist()

    def end_prefix(self):
        wine_e2e.end_prefix(self.prefix, WINE_RUN)
        if self.emulator:
            wine_e2e.stop_supplier_emulator(self.emulator, RUN_LIMIT)
        shutil.rmtree(self.work, ignore_errors=True)

    # -- helpers ---------------------------------------------------------------------------------

    def wine(self, *arguments, own_dlls=True, env=None):
        environment = dict(os.environ) if env is None else dict(env)
        if env is None:
            environment.pop("QUILLET_SERIAL", None)
        environment["QUILLET_CONFIG"] = "C:\\quillet-test-none.conf"
        if own_dlls:
            environment["QUILLET_WINE_OWN_DLLS"] = "1"
        # Output goes to files, not pipes: Wine's own service processes inherit the program's
        # handles and outlive it, so a pipe would stay open until they end.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            run = subprocess.run([WINE_RUN, "--prefix", self.prefix, *arguments],
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 timeout=RUN_LIMIT, env=environment)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(run.args, run.returncode,
                                               out.read().decode("utf-8", "replace"),
                                               err.read().decode("utf-8", "replace"))

    def wait_for_every_windows_process(self):
        """Waits until the prefix's wineserver has ended: every Windows process has finished."""
        env = dict(os.environ, WINEPREFIX=self.prefix)
        subprocess.run(["wineserver", "-w"], env=env, timeout=RUN_LIMIT, check=True)

    def user_folder(self):
        folder = wine_e2e.user_folder(self.prefix)
        self.assertIsNotNone(folder)
        return folder

    def install_folder(self):
        return os.path.join(self.user_folder(), "AppData", "Local", "Programs", "quillet")

    def state_folder(self):
        return os.path.join(self.user_folder(), "AppData", "Local", "quillet")

    def start_menu_entry(self):
        return os.path.join(self.user_folder(), "AppData", "Roaming", "Microsoft", "Windows",
                            "Start Menu", "Programs", "Quillet.lnk")

    def windows_name(self, path):
        """The C: name of a path inside the prefix's drive_c."""
        relative = os.path.relpath(path, os.path.join(self.prefix, "drive_c"))
        return "C:\\" + relative.replace("/", "\\")

    def registry_values(self, key):
        """{name: (type, data)} of a key, or None when the key is missing."""
        run = self.wine("reg", "query", key, own_dlls=False)
        if run.returncode != 0:
            return None
        values = {}
        for line in run.stdout.splitlines():
            match = re.match(r"^    (.*?)    (REG_[A-Z_]+)    ?(.*)$", line)
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values

    def user_path(self):
        """(type, text) of HKCU\\Environment's Path, or None when it has none."""
        return (self.registry_values(ENVIRONMENT_KEY) or {}).get("Path")

    def set_user_path(self, value):
        if value is None:
            self.wine("reg", "delete", ENVIRONMENT_KEY, "/v", "Path", "/f", own_dlls=False)
        else:
            kind, text = value
            run = self.wine("reg", "add", ENVIRONMENT_KEY, "/v", "Path", "/t", kind, "/d", text,
                            "/f", own_dlls=False)
            self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.user_path(), value)

    def install(self):
        run = self.wine(windows_path(SETUP_EXE), "/S")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def registry_text(self, name):
        """The user's registry (HKCU) as text, exported with reg."""
        target = os.path.join(self.prefix, "drive_c", name)
        run = self.wine("reg", "export", "HKCU", self.windows_name(target), "/y", own_dlls=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(target, encoding="utf-16") as f:
            text = f.read()
        os.remove(target)
        return text

    def start_emulator(self):
        self.emulator, base_url = wine_e2e.start_supplier_emulator(
            LINUX_EMULATOR, SERIAL, os.path.join(self.work, "emulator"))
        self.assertIsNotNone(base_url, "the supplier emulator did not start")
        return base_url

    def emulator_state(self, base_url):
        with urllib.request.urlopen(base_url + "__control/state", timeout=30) as answer:
            return json.loads(answer.read())

    def assert_no_linux_files(self, names, read):
        """No file of the Linux install (desktop entry, manual pages, completion, AppStream
        data, Linux programs) among `names`; `read(name)` gives a file's first bytes."""
        linux_only = re.compile(r"(\.desktop|\.metainfo\.xml|\.appdata\.xml|\.[1-8](\.gz)?|"
                                r"quillet-cli\.bash|_quillet-cli)$|(^|/)(share|man|completions?)/",
                                re.IGNORECASE)
        for name in names:
            self.assertIsNone(linux_only.search(name), name)
            self.assertNotEqual(read(name)[:4], b"\x7fELF", name)

    def assert_every_import_is_there(self, folder):
        """Each DLL that a program or DLL of `folder` imports is in the folder or in Windows."""
        system32 = os.path.join(self.prefix, "drive_c", "windows", "system32")
        available = {n.lower() for n in os.listdir(system32)}
        for name in files_under(folder):
            if not name.lower().endswith((".exe", ".dll")):
                continue
            dump = subprocess.run([OBJDUMP, "-p", os.path.join(folder, name)],
                                  capture_output=True, text=True, check=True).stdout
            imports = re.findall(r"^\s*DLL Name: (\S+)", dump, re.MULTILINE)
            self.assertTrue(imports, name)
            beside = {n.lower() for n in os.listdir(os.path.dirname(os.path.join(folder, name)))}
            top = {n.lower() for n in os.listdir(folder)}
            for dll in imports:
                # The loader resolves API sets itself; the Qt plug-ins load with their own folder
                # and the program's on the search path.
                if dll.lower().startswith(("api-ms-win-", "ext-ms-win-")):
                    continue
                self.assertTrue(dll.lower() in available | beside | top,
                                "%s imports %s, neither there nor in Windows" % (name, dll))

    def assert_icon(self, path):
        with open(path, "rb") as f:
            data = f.read()
        reserved, kind, count = struct.unpack("<HHH", data[:6])
        self.assertEqual((reserved, kind), (0, 1), "not an icon file")
        sizes = {data[6 + 16 * i] or 256 for i in range(count)}
        self.assertTrue({16, 32, 48, 256} <= sizes, sizes)

    # -- tests -----------------------------------------------------------------------------------

    def test_install_use_and_uninstall_keep_only_the_users_state(self):
        self.assertEqual(self.wine("cmd", "/c", "exit", "0").returncode, 0)
        user_path = ("REG_EXPAND_SZ", "%USERPROFILE%\\bin;C:\\Tools;")
        self.set_user_path(user_path)
        registry_before = self.registry_text("before.reg")
        self.install()

        folder = self.install_folder()
        folder_name = self.windows_name(folder)
        installed = files_under(folder)
        top = "quillet-%s/" % VERSION
        zipped = {n[len(top):] for n in self.zip_names if not n.endswith("/")}
        self.assertEqual(installed, zipped | {"uninstall.exe", "quillet.ico"})
        self.assertEqual({n for n in installed if n.endswith(".exe")},
                         set(PROGRAMS) | {"uninstall.exe"})
        self.assert_no_linux_files(installed, lambda n: first_bytes(os.path.join(folder, n)))
        self.assert_icon(os.path.join(folder, "quillet.ico"))

        values = self.registry_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, "no Apps entry")
        uninstaller = folder_name + "\\uninstall.exe"
        self.assertEqual(values["DisplayName"], ("REG_SZ", "Quillet"))
        self.assertEqual(values["DisplayVersion"], ("REG_SZ", VERSION))
        self.assertEqual(values["Publisher"], ("REG_SZ", "The quillet developers"))
        self.assertEqual(values["InstallLocation"], ("REG_SZ", folder_name))
        self.assertEqual(values["UninstallString"], ("REG_SZ", '"%s"' % uninstaller))
        self.assertEqual(values["QuietUninstallString"], ("REG_SZ", '"%s" /S' % uninstaller))
        self.assertEqual(values["DisplayIcon"], ("REG_SZ", folder_name + "\\quillet.ico"))
        self.assertEqual(values["NoModify"], ("REG_DWORD", "0x1"))
        self.assertEqual(values["NoRepair"], ("REG_DWORD", "0x1"))
        size_kb = sum(os.path.getsize(os.path.join(folder, n)) for n in installed) / 1024
        self.assertEqual(values["EstimatedSize"][0], "REG_DWORD")
        self.assertAlmostEqual(int(values["EstimatedSize"][1], 16), size_kb, delta=size_kb * 0.02)

        if "quillet.exe" in PROGRAMS:
            # The shortcut's target, as its link information holds it (the ANSI local path).
            with open(self.start_menu_entry(), "rb") as f:
                self.assertIn((folder_name + "\\quillet.exe").encode("ascii"), f.read())
        else:
            self.assertFalse(os.path.exists(self.start_menu_entry()))

        added = ("REG_EXPAND_SZ", user_path[1] + folder_name + ";")
        self.assertEqual(self.user_path(), added)
        self.install()  # again, over the first: the Path entry is not doubled
        self.assertEqual(self.user_path(), added)
        self.assertEqual(files_under(folder), installed)

        for program in PROGRAMS:
            run = self.wine(folder_name + "\\" + program, "--version")
            self.assertEqual((run.returncode, run.stdout.strip()), (0, VERSION_LINES[program]),
                             run.stderr)
        # A new command prompt finds quillet-cli through the Path alone.
        run = self.wine("cmd", "/c", "quillet-cli --version")
        self.assertEqual((run.returncode, run.stdout.strip()),
                         (0, VERSION_LINES["quillet-cli.exe"]), run.stderr)

        base_url = self.start_emulator()
        env = dict(os.environ, QUILLET_SERIAL=SERIAL)
        run = self.wine(folder_name + "\\quillet-cli.exe", "--api-base-url=" + base_url,
                        "restart", "--yes", env=env)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(self.emulator_state(base_url)["reboots"], 1)
        state = self.state_folder()
        # The installed program writes nothing beside itself: its log goes to the state folder.
        self.assertTrue(os.path.isfile(os.path.join(state, "last-restart")))
        self.assertTrue(os.path.isfile(os.path.join(state, "quillet-cli.log")))
        self.assertEqual(files_under(folder), installed)
        kept = files_under(state)

        # The uninstaller copies itself to the temporary folder and runs from there; the wait
        # for the prefix's last process covers that copy.
        quiet = values["QuietUninstallString"][1]
        self.assertTrue(quiet.startswith('"') and quiet.endswith('" /S'), quiet)
        run = self.wine(quiet[1:-len('" /S')], "/S")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.wait_for_every_windows_process()

        self.assertFalse(os.path.exists(folder), files_under(folder) if os.path.isdir(folder)
                         else "")
        self.assertFalse(os.path.exists(self.start_menu_entry()))
        self.assertIsNone(self.registry_values(UNINSTALL_KEY))
        self.assertEqual(self.user_path(), user_path)
        self.assertEqual(files_under(state), kept)
        # Nothing else of quillet is left, on disk or in the user's registry.
        for root, folders, names in os.walk(os.path.join(self.prefix, "drive_c")):
            for name in folders + names:
                path = os.path.join(root, name)
                if path != state:
                    self.assertNotIn("quillet", name.lower(), path)
            folders[:] = [f for f in folders if os.path.join(root, f) != state]
        self.assertEqual(registry_mentions(self.registry_text("after.reg")),
                         registry_mentions(registry_before))

    def test_path_entry_added_once_and_taken_out_leaving_the_rest(self):
        self.assertEqual(self.wine("cmd", "/c", "exit", "0").returncode, 0)
        folder_name = self.windows_name(self.install_folder())
        long_path = ";".join("C:\\Tools\\%04d" % i for i in range(120))
        cases = [
            # (Path before, Path once installed, Path after the uninstall)
            (None, ("REG_EXPAND_SZ", folder_name), None),
            (("REG_SZ", "C:\\Tools"), ("REG_SZ", "C:\\Tools;" + folder_name),
             ("REG_SZ", "C:\\Tools")),
            (("REG_EXPAND_SZ", folder_name.upper() + "\\;C:\\Tools"),
             ("REG_EXPAND_SZ", folder_name.upper() + "\\;C:\\Tools"),
             ("REG_EXPAND_SZ", "C:\\Tools")),
            # Longer than an NSIS string: left as it is, both ways.
            (("REG_EXPAND_SZ", long_path), ("REG_EXPAND_SZ", long_path),
             ("REG_EXPAND_SZ", long_path)),
        ]
        for before, installed, after in cases:
            with self.subTest(before=before):
                self.set_user_path(before)
                self.install()
                self.assertEqual(self.user_path(), installed)
                # _?= runs the uninstaller in place, and so until it has finished.
                run = self.wine(folder_name + "\\uninstall.exe", "/S", "_?=" + folder_name)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(self.user_path(), after)
                self.assertIsNone(self.registry_values(UNINSTALL_KEY))

    def test_zip_runs_from_a_folder_with_spaces_and_letters_beyond_ascii(self):
        top = "quillet-%s/" % VERSION
        self.assertTrue(all(n.startswith(top) for n in self.zip_names), self.zip_names)
        with zipfile.ZipFile(ZIP) as archive:
            self.assertIsNone(archive.testzip())
            self.assert_no_linux_files(self.zip_names, lambda n: archive.read(n)[:4])
        self.assertEqual({n[len(top):] for n in self.zip_names if n.endswith(".exe")},
                         set(PROGRAMS))

        self.assertEqual(self.wine("cmd", "/c", "exit", "0").returncode, 0)
        place = os.path.join(self.prefix, "drive_c", "Portable Tools", "Jürgen 李雷")
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(place)
        folder = os.path.join(place, top.rstrip("/"))
        self.assert_every_import_is_there(folder)
        for program in PROGRAMS:
            run = self.wine(self.windows_name(os.path.join(folder, program)), "--version")
            self.assertEqual((run.returncode, run.stdout.strip()), (0, VERSION_LINES[program]),
                             run.stderr)
        # The settings catalogue comes from the skin built into the program.
        run = self.wine(self.windows_name(os.path.join(folder, "quillet-cli.exe")), "config",
                        "show")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("ExpRate", run.stdout)
        # A portable copy keeps its log beside itself.
        self.assertTrue(os.path.isfile(os.path.join(folder, "quillet-cli.log")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[8:]], verbosity=2)
