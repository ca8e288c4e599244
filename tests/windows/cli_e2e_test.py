#!/usr/bin/env python3
"""quillet-cli.exe end to end under Wine, against the Linux supplier emulator on loopback.

Each test runs the Windows program in a Wine prefix of its own (made by wine-run from the build's
template), with the emulator started for it on 127.0.0.1; at its end the prefix's wineserver is
ended with every Windows process it ran, the emulator is stopped and the prefix removed. Steam is
found through its registry key (set with `wine reg add`), a co-op world lies under the Wine
user's %LOCALAPPDATA%, and the same save folder packed by quillet-cli.exe and by the Linux
quillet-cli gives archives that unzip, 7z and Python's zipfile read alike.

    cli_e2e_test.py WINE_RUN CLI_EXE LINUX_EMULATOR LINUX_CLI
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zipfile

import wine_e2e

WINE_RUN, CLI_EXE, LINUX_EMULATOR, LINUX_CLI = sys.argv[1:5]
SERIAL = "WIN-E2E-SERIAL-1"
STEAM_ID = "76561198012345678"
SERVER_WORLD = "0123456789ABCDEF0123456789ABCDEF"
COOP_WORLD = "C0FFEE00C0FFEE00C0FFEE00C0FFEE00"
# Every wait has a bound far above what the step takes; none is a measured time.
RUN_LIMIT = 180


def windows_path(path):
    """The Windows name of a Linux path (Wine's Z: drive)."""
    return "Z:" + path.replace("/", "\\")


class WindowsCli(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quillet-win-e2e-", dir=os.environ.get("TMPDIR"))
        self.prefix = os.path.join(self.work, "prefix")
        state = os.path.join(self.work, "emulator")
        self.emulator, self.base_url = wine_e2e.start_supplier_emulator(LINUX_EMULATOR, SERIAL, state)
        self.assertIsNotNone(self.base_url, "the supplier emulator did not start")
        self.journal_path = os.path.join(state, "journal.jsonl")

    def tearDown(self):
        wine_e2e.end_prefix(self.prefix, WINE_RUN)
        wine_e2e.stop_supplier_emulator(self.emulator, RUN_LIMIT)
        shutil.rmtree(self.work, ignore_errors=True)

    # -- helpers ---------------------------------------------------------------------------------

    def env(self, serial=SERIAL):
        env = dict(os.environ)
        env.pop("QUILLET_SERIAL", None)
        if serial:
            env["QUILLET_SERIAL"] = serial
        env["QUILLET_CONFIG"] = "C:\\quillet-test-none.conf"
        return env

    def wine(self, *arguments, input=None, **options):
        if input is None:
            options["stdin"] = subprocess.DEVNULL
        return subprocess.run([WINE_RUN, "--prefix", self.prefix, *arguments], input=input,
                              capture_output=True, text=True, timeout=RUN_LIMIT, **options)

    def cli(self, *arguments, serial=SERIAL, input=None):
        run = self.wine(CLI_EXE, "--api-base-url=" + self.base_url, *arguments,
                        env=self.env(serial), input=input)
        return run.returncode, run.stdout, run.stderr

    def cli_json(self, *arguments):
        code, out, err = self.cli(*arguments, "--json")
        self.assertTrue(out.strip(), err)
        return code, json.loads(out)

    def control(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base_url + "__control/" + path, data=data,
                                         method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=30) as answer:
            return json.loads(answer.read() or b"{}")

    def journal(self):
        if not os.path.exists(self.journal_path):
            return []
        with open(self.journal_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def assert_journal_clean(self):
        for entry in self.journal():
            self.assertEqual(entry.get("violations", []), [], entry.get("request_line"))
            agents = [h for h in entry.get("headers", []) if h["name"].lower() == "user-agent"]
            self.assertEqual(len(agents), 1)
            # The operating-system part is the Windows one: "windows<version>x86".
            self.assertRegex(agents[0]["value"], r"^PC/Windows/windows[0-9.]+x86/10/Kestrun-PC/")

    def windows_user_folder(self):
        folder = wine_e2e.user_folder(self.prefix)
        self.assertIsNotNone(folder)
        return folder

    def prepare_prefix(self):
        self.assertEqual(self.wine("cmd", "/c", "exit", "0").returncode, 0)

    # -- tests -----------------------------------------------------------------------------------

    def test_login_status_restart_and_the_cooldown_kept_in_localappdata(self):
        code, out, err = self.cli("login")
        self.assertEqual(code, 0, out + err)
        self.control("POST", "state", {"memory_percent": 77})
        code, out, err = self.cli("status")
        self.assertEqual(code, 0, err)
        self.assertIn("77%", out)
        code, out, err = self.cli("restart")  # no terminal to ask on, no --yes: nothing is sent
        self.assertNotEqual(code, 0)
        self.assertEqual(self.control("GET", "state")["reboots"], 0)
        code, out, err = self.cli("restart", "--yes")
        self.assertEqual(code, 0, out + err)
        self.assertEqual(self.control("GET", "state")["reboots"], 1)
        code, answer = self.cli_json("restart", "--yes")
        self.assertEqual(code, 1)
        self.assertEqual(answer["result"], "cooling_down")
        self.assertEqual(self.control("GET", "state")["reboots"], 1)
        state_folder = os.path.join(self.windows_user_folder(), "AppData", "Local", "quillet")
        self.assertTrue(os.path.isfile(os.path.join(state_folder, "last-restart")))
        self.assertTrue(os.path.isfile(os.path.join(state_folder, "server-action.lock")))
        code, out, err = self.cli("status", serial="")
        self.assertEqual(code, 2, out + err)
        self.assert_journal_clean()

    def test_config_push_and_schedules_refused_with_what_to_do(self):
        code, out, err = self.cli("config", "push", "--preset", "casual", "--yes")
        self.assertEqual(code, 0, out + err)
        state = self.control("GET", "state")
        self.assertEqual(state["config_updates"], 1)
        self.assertIn("OptionSettings", state["last_config"])
        code, out, err = self.cli("schedule", "restart", "--at", "04:30")
        self.assertEqual(code, 1)
        self.assertIn("Task Scheduler", out + err)
        self.assert_journal_clean()

    def test_serial_in_the_credential_manager_and_a_password_from_standard_input(self):
        code, out, err = self.cli("login", "--remember")
        self.assertEqual(code, 0, out + err)
        # Named after the program: the Credential Manager keeps one "serial" for every program
        # that stores through the same library.
        entries = "HKCU\\Software\\Wine\\Credential Manager\\Generic: "
        self.assertEqual(
            self.wine("reg", "query", entries + "io.github.quillet.Quillet/serial").returncode, 0)
        self.assertNotEqual(self.wine("reg", "query", entries + "serial").returncode, 0)
        code, out, err = self.cli("status", serial="")
        self.assertEqual(code, 0, out + err)
        code, out, err = self.cli("config", "push", "--custom", "--set", "AdminPassword=-",
                                  "--yes", serial="", input="s3cret-Pass\n")
        self.assertEqual(code, 0, out + err)
        self.assertIn('AdminPassword="s3cret-Pass"', self.control("GET", "state")["last_config"])
        self.assertNotIn("s3cret-Pass", out + err)
        code, out, err = self.cli("logout")
        self.assertEqual(code, 0, out + err)
        code, out, err = self.cli("status", serial="")
        self.assertEqual(code, 2, out + err)
        self.assert_journal_clean()

    def test_detect_check_upload_through_the_steam_registry_key_and_a_coop_world(self):
        self.prepare_prefix()
        steam = os.path.join(self.prefix, "drive_c", "Spiele", "Jürgen", "Steam")
        library = "C:\\Spiele\\Jürgen\\Steam"
        os.makedirs(os.path.join(steam, "steamapps"))
        with open(os.path.join(steam, "steamapps", "libraryfolders.vdf"), "w",
                  encoding="utf-8") as f:
            f.write('"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n'
                    % library.replace("\\", "\\\\"))
        with open(os.path.join(steam, "steamapps", "appmanifest_2394010.acf"), "w") as f:
            f.write('"AppState"\n{\n\t"appid"\t\t"2394010"\n\t"name"\t\t"Palworld Dedicated '
                    'Server"\n\t"installdir"\t\t"PalServer"\n}\n')
        wine_e2e.make_world(os.path.join(steam, "steamapps", "common", "PalServer", "Pal",
                                         "Saved", "SaveGames", "0", SERVER_WORLD),
                            "0A1B2C3D000000000000000000000000.sav", 11)
        wine_e2e.make_world(os.path.join(self.windows_user_folder(), "AppData", "Local", "Pal",
                                         "Saved", "SaveGames", STEAM_ID, COOP_WORLD),
                            "00000000000000000000000000000001.sav", 21)
        code, answer = self.cli_json("saves", "detect")
        self.assertEqual(code, 0, answer)  # not the registry key yet: only the co-op world
        self.assertEqual([w["world_id"] for w in answer["worlds"]], [COOP_WORLD])
        reg = self.wine("reg", "add", "HKCU\\Software\\Valve\\Steam", "/v", "SteamPath", "/d",
                        library, "/f")
        self.assertEqual(reg.returncode, 0, reg.stderr)

        code, answer = self.cli_json("saves", "detect")
        worlds = {w["world_id"]: w for w in answer["worlds"]}
        self.assertEqual(set(worlds), {SERVER_WORLD, COOP_WORLD}, answer)
        self.assertEqual(worlds[SERVER_WORLD]["kind"], "dedicated server")
        self.assertIn("Jürgen", worlds[SERVER_WORLD]["folder"])
        self.assertEqual(worlds[COOP_WORLD]["kind"], "co-op / single player")
        self.assertEqual(worlds[COOP_WORLD]["steam_id"], STEAM_ID)

        server_folder = worlds[SERVER_WORLD]["folder"]
        code, out, err = self.cli("saves", "check", server_folder)
        self.assertEqual(code, 0, out + err)
        code, out, err = self.cli("saves", "upload", "--index", str(worlds[SERVER_WORLD]["index"]),
                                  "--yes")
        self.assertEqual(code, 0, out + err)
        uploads = self.control("GET", "state")["uploads"]
        self.assertEqual(len(uploads), 1)
        with zipfile.ZipFile(uploads[0]["path"]) as archive:
            self.assertIsNone(archive.testzip())
            names = sorted(archive.namelist())
        self.assertIn("Level.sav", names)
        self.assertIn("Players/0A1B2C3D000000000000000000000000.sav", names)
        self.assert_journal_clean()

    def test_rollback_and_deletion(self):
        code, answer = self.cli_json("saves", "list")
        self.assertEqual(code, 0, answer)
        code, out, err = self.cli("saves", "rollback", "--index", "2", "--yes")
        self.assertEqual(code, 0, out + err)
        state = self.control("GET", "state")
        self.assertEqual(state["rollbacks"], 1)
        self.assertEqual(state["last_rollback_pwd"], "m7 p&q=r~*'()")
        self.control("POST", "reset")
        # A new prefix: no cool-down from the rollback.
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.prefix))
        shutil.rmtree(self.prefix)
        code, out, err = self.cli("saves", "delete", "--yes")
        self.assertEqual(code, 0, out + err)
        self.assertEqual(self.control("GET", "state")["deletes"], 1)
        self.assert_journal_clean()

    def test_ctrl_c_after_the_request_went_out_starts_the_cooldown(self):
        self.prepare_prefix()
        self.control("POST", "fault", {"endpoint": "ServerReboot", "delay_ms": 60000})
        run = subprocess.Popen(
            [WINE_RUN, "--prefix", self.prefix, CLI_EXE, "--api-base-url=" + self.base_url,
             "restart", "--yes"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=self.env())
        # The supplier has the request (and carries it out) but has not answered.
        deadline = time.monotonic() + RUN_LIMIT
        while self.control("GET", "state")["reboots"] == 0:
            self.assertLess(time.monotonic(), deadline, "the restart request never arrived")
            self.assertIsNone(run.poll(), "quillet-cli.exe ended before its request arrived")
            time.sleep(0.2)
        # Ctrl+C: Wine hands SIGINT to the program's console control handler.
        os.kill(run.pid, signal.SIGINT)
        out, err = run.communicate(timeout=RUN_LIMIT)
        self.assertEqual(run.returncode, 130, out + err)
        self.assertIn("Cancelling", err)
        self.assertIn("may have", err)
        self.control("DELETE", "fault")
        code, answer = self.cli_json("restart", "--yes")
        self.assertEqual(answer["result"], "cooling_down", answer)

    def test_output_paths_refused_before_packing_and_archives_match_linux(self):
        world = os.path.join(self.work, "Jürgen", SERVER_WORLD)
        wine_e2e.make_world(world, "0A1B2C3D000000000000000000000000.sav", 31)
        folder = os.path.join(self.work, "out")
        os.makedirs(folder)
        for target in ["NUL", "CON", "COM1", "\\\\.\\NUL", windows_path(folder)]:
            code, out, err = self.cli("saves", "pack", windows_path(world), "-o", target)
            self.assertEqual(code, 2, (target, out, err))
        self.assertEqual(os.listdir(folder), [])

        windows_zip = os.path.join(folder, "windows.zip")
        linux_zip = os.path.join(folder, "linux.zip")
        code, out, err = self.cli("saves", "pack", windows_path(world), "-o",
                                  windows_path(windows_zip))
        self.assertEqual(code, 0, out + err)
        linux = subprocess.run([LINUX_CLI, "saves", "pack", world, "-o", linux_zip],
                               capture_output=True, text=True, timeout=RUN_LIMIT,
                               env=dict(self.env(), XDG_STATE_HOME=os.path.join(self.work, "st"),
                                        XDG_CONFIG_HOME=os.path.join(self.work, "cf")))
        self.assertEqual(linux.returncode, 0, linux.stdout + linux.stderr)
        for archive in (windows_zip, linux_zip):
            self.assertEqual(subprocess.run(["unzip", "-tq", archive],
                                            capture_output=True).returncode, 0)
            self.assertEqual(subprocess.run(["7z", "t", archive],
                                            capture_output=True).returncode, 0)

        def entries(path):
            with zipfile.ZipFile(path) as archive:
                self.assertIsNone(archive.testzip())
                return [(i.filename, i.date_time, i.CRC, i.file_size, archive.read(i))
                        for i in archive.infolist()]

        self.assertEqual(entries(windows_zip), entries(linux_zip))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)
