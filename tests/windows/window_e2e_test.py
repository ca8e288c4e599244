#!/usr/bin/env python3
"""quillet.exe, the window, end to end under Wine on a virtual X server of its own.

Each test runs the window in a Wine prefix of its own (made by wine-run from the build's template)
against the Linux supplier emulator on 127.0.0.1, and presses and types with xdotool, which goes
through the X server as a user's input does. At its end the prefix's wineserver is ended with
every Windows process it ran, and the emulator and the X server are stopped.

    window_e2e_test.py WINE_RUN QUILLET_EXE INSTANCE_HOLDER_EXE LINUX_EMULATOR SKIN_POINT SETUP_EXE
"""
import base64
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

WINE_RUN, QUILLET_EXE, HOLDER_EXE, LINUX_EMULATOR, SKIN_POINT, SETUP_EXE = sys.argv[1:7]
SERIAL = "WIN-WINDOW-SERIAL-1"
# Every wait has a bound far above what the step takes; none is a measured time.
LIMIT = 120


def wait_for(check, limit=LIMIT, what="the condition"):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


class WindowUnderWine(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quillet-win-window-", dir=os.environ.get("TMPDIR"))
        self.prefix = os.path.join(self.work, "prefix")
        self.processes = []
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        self.assertTrue(number.isdigit(), "Xvfb did not start")
        self.display = ":" + number
        state = os.path.join(self.work, "emulator")
        self.emulator, self.base_url = wine_e2e.start_supplier_emulator(LINUX_EMULATOR, SERIAL, state)
        self.assertIsNotNone(self.base_url, "the supplier emulator did not start")
        self.journal_path = os.path.join(state, "journal.jsonl")
        # The window logs beside its program: a copy of its own keeps each test's log apart.
        self.program = os.path.join(self.work, "app", "quillet.exe")
        os.makedirs(os.path.dirname(self.program))
        shutil.copy(QUILLET_EXE, self.program)

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                os.kill(process.pid, signal.SIGCONT)
        wine_e2e.end_prefix(self.prefix, WINE_RUN)
        for process in self.processes:
            try:
                process.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        wine_e2e.stop_supplier_emulator(self.emulator, LIMIT)
        self.xvfb.terminate()
        self.xvfb.wait(timeout=LIMIT)
        shutil.rmtree(self.work, ignore_errors=True)

    # -- helpers ---------------------------------------------------------------------------------

    def env(self):
        env = dict(os.environ, DISPLAY=self.display)
        env["QUILLET_CONFIG"] = "C:\\quillet-test-none.conf"
        return env

    def start(self, program, *arguments):
        process = subprocess.Popen([WINE_RUN, "--prefix", self.prefix, program, *arguments],
                                   env=self.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(process)
        return process

    def start_window(self):
        return self.start(self.program, "--api-base-url=" + self.base_url)

    def set_dpi(self, dpi):
        """The screen's DPI as Windows' display settings give it (LogPixels)."""
        run = subprocess.run(
            [WINE_RUN, "--prefix", self.prefix, "reg", "add", "HKCU\\Control Panel\\Desktop",
             "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
            env=self.env(), capture_output=True, text=True, timeout=LIMIT)
        self.assertEqual(run.returncode, 0, run.stderr)
        subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=self.prefix),
                       timeout=LIMIT)

    def xdotool(self, *arguments, check=True):
        run = subprocess.run(["xdotool", *arguments], env=self.env(), capture_output=True,
                             text=True, timeout=LIMIT)
        if check:
            self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.split()

    def shown_windows(self):
        run = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^MainWindow$"],
                             env=self.env(), capture_output=True, text=True, timeout=LIMIT)
        return run.stdout.split()

    def wait_for_window(self):
        return wait_for(lambda: self.shown_windows(), what="the window to show")[0]

    def point(self, name, *offset):
        """The named control's centre, or the point `offset` (dx, dy) from its top-left corner."""
        return subprocess.run([sys.executable, SKIN_POINT, name, *map(str, offset)],
                              capture_output=True, text=True, check=True).stdout.split()

    def click(self, window, name, *offset):
        self.xdotool("mousemove", "--window", window, *self.point(name, *offset), "click", "1")

    def white_share(self, window, name):
        """The share of white pixels inside the named control, its border left out."""
        picture = os.path.join(self.work, "control.png")
        self.xdotool("windowraise", window)
        subprocess.run(["import", "-display", self.display, "-window", window, picture],
                       check=True, timeout=LIMIT)
        left, top = (int(value) for value in self.point(name, 0, 0))
        centre_x, centre_y = (int(value) for value in self.point(name))
        width, height = 2 * (centre_x - left) - 8, 2 * (centre_y - top) - 8
        run = subprocess.run(
            ["convert", picture, "-crop", "%dx%d+%d+%d" % (width, height, left + 4, top + 4),
             "-colorspace", "Gray", "-threshold", "90%", "-format", "%[fx:mean]", "info:"],
            capture_output=True, text=True, check=True)
        return float(run.stdout)

    def journal(self):
        if not os.path.exists(self.journal_path):
            return []
        with open(self.journal_path, encoding="utf-8") as journal:
            return [json.loads(line) for line in journal if line.strip()]

    def endpoints(self):
        return [entry.get("endpoint") for entry in self.journal()]

    def supplier_state(self):
        with urllib.request.urlopen(self.base_url + "__control/state", timeout=30) as answer:
            return json.loads(answer.read())

    def log(self):
        path = os.path.join(os.path.dirname(self.program), "uitool.log")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def log_in(self, window):
        self.click(window, "token_edit")
        self.xdotool("type", "--delay", "30", SERIAL)
        # Typed text is white and drawn inside the field (the placeholder is grey).
        wait_for(lambda: self.white_share(window, "token_edit") > 0.02, limit=30,
                 what="the typed serial to show inside its field")
        self.xdotool("key", "Return")
        wait_for(lambda: "ServerMemory" in self.endpoints(), what="the server page's first load")

    # -- tests -----------------------------------------------------------------------------------

    def test_a_typed_serial_shows_in_its_field_and_logs_in_to_the_server_page(self):
        self.start_window()
        window = self.wait_for_window()
        self.click(window, "token_edit")
        # Only the text cursor is white before anything is typed.
        self.assertLess(self.white_share(window, "token_edit"), 0.005)
        self.log_in(window)
        self.assertIn("TokenVerify", self.endpoints())

    def test_a_second_start_brings_the_first_window_forward_and_ends_with_zero(self):
        first = self.start_window()
        window = self.wait_for_window()
        second = self.start_window()
        self.assertEqual(second.wait(timeout=LIMIT), 0)
        self.assertIsNone(first.poll())
        self.assertEqual(self.shown_windows(), [window])
        wait_for(lambda: "A second start asked for the window" in self.log(),
                 what="the first window to be asked to come forward")

    def test_a_first_instance_that_never_showed_its_window_is_ended(self):
        hung_program = os.path.join(self.work, "hung", "quillet.exe")
        os.makedirs(os.path.dirname(hung_program))
        shutil.copy(HOLDER_EXE, hung_program)
        hung = self.start(hung_program)
        self.assertEqual(hung.stdout.readline().strip(), "held")
        self.start_window()
        self.wait_for_window()
        # Ended by the new instance, which then shows its own window.
        self.assertEqual(hung.wait(timeout=LIMIT), 0)

    def test_a_mutex_planted_by_another_program_neither_stops_the_window_nor_is_ended(self):
        planted_program = os.path.join(self.work, "other", "planter.exe")
        os.makedirs(os.path.dirname(planted_program))
        shutil.copy(HOLDER_EXE, planted_program)
        planter = self.start(planted_program)
        self.assertEqual(planter.stdout.readline().strip(), "held")
        self.start_window()
        self.wait_for_window()
        # Only a program of the tool's own name is ever ended.
        self.assertIsNone(planter.poll())

    def test_a_stopped_first_window_is_left_running_and_the_second_start_ends(self):
        first = self.start_window()
        window = self.wait_for_window()
        os.kill(first.pid, signal.SIGSTOP)
        second = self.start_window()
        self.assertEqual(second.wait(timeout=LIMIT), 0)
        os.kill(first.pid, signal.SIGCONT)
        self.assertIsNone(first.poll())
        self.assertEqual(self.shown_windows(), [window])
        self.log_in(window)

    def test_the_screens_dpi_scales_the_window_and_picks_the_shadow_capped_at_200_percent(self):
        for dpi, used, picture, width in ((144, 144, "bgshadw@150.png", 894),
                                          (240, 192, "bgshadw@200.png", 1490)):
            with self.subTest(dpi=dpi):
                self.set_dpi(dpi)
                window_process = self.start_window()
                window = self.wait_for_window()
                geometry = self.xdotool("getwindowgeometry", "--shell", window)
                self.assertIn("WIDTH=%d" % width, geometry)
                wait_for(lambda: "Screen DPI %d used as %d with the shadow picture %s"
                         % (dpi, used, picture) in self.log(), what="the DPI in the log")
                window_process.terminate()
                subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.prefix))
                window_process.wait(timeout=LIMIT)

    # -- the save-game hub, each action in a prefix of its own (a restart's cool-down of three
    # minutes follows each) --------------------------------------------------------------------

    def logged_in_window(self):
        self.start_window()
        window = self.wait_for_window()
        self.log_in(window)
        time.sleep(2)  # the server page takes the place of the login page
        return window

    def press(self, window, name):
        """Clicks a control and gives the card it opens time to show."""
        self.click(window, name)
        time.sleep(1.0)

    def confirm_after_count_down(self, window):
        # The confirmation's button works once its three-second count-down is over.
        time.sleep(3.5)
        self.click(window, "ok_button")

    def wait_for_request(self, endpoint):
        return wait_for(lambda: [e for e in self.journal() if e.get("endpoint") == endpoint],
                        what="a request to " + endpoint)

    def test_the_hub_uploads_a_coop_world_it_found_by_clicks(self):
        self.start(self.program, "--version").wait(timeout=LIMIT)  # the prefix and its user folder
        world = os.path.join(wine_e2e.user_folder(self.prefix), "AppData", "Local", "Pal", "Saved",
                             "SaveGames", "76561198012345678", "C0FFEE00C0FFEE00C0FFEE00C0FFEE00")
        wine_e2e.make_world(world, "00000000000000000000000000000001.sav", 5)
        window = self.logged_in_window()
        self.press(window, "save_setting_button")
        self.press(window, "upload_save_btn")
        self.press(window, "ok_button")
        self.confirm_after_count_down(window)
        self.press(window, "auto_detect_button")
        time.sleep(1)
        self.press(window, "upload_without_world_option_button")
        upload = self.wait_for_request("SavedGameCover")[0]
        self.assertEqual(upload.get("violations", []), [], upload.get("request_line"))
        uploads = wait_for(lambda: self.supplier_state()["uploads"], what="the upload to arrive")
        with zipfile.ZipFile(uploads[0]["path"]) as archive:
            self.assertIsNone(archive.testzip())
            names = sorted(archive.namelist())
        self.assertEqual(names, ["Level.sav", "LevelMeta.sav",
                                 "Players/00000000000000000000000000000001.sav"])

    def test_the_hub_rolls_back_to_a_save_the_supplier_keeps_by_clicks(self):
        window = self.logged_in_window()
        self.press(window, "save_setting_button")
        self.press(window, "restore_remote_btn")
        self.wait_for_request("SavedGameList")
        time.sleep(1)
        self.click(window, "rollback_item_host", 20, 14)
        self.press(window, "choose_roolback_button")
        self.confirm_after_count_down(window)
        self.wait_for_request("SavedGameRollback")
        self.assertEqual(self.supplier_state()["rollbacks"], 1)

    def test_the_hub_deletes_the_servers_saves_by_clicks(self):
        window = self.logged_in_window()
        self.press(window, "save_setting_button")
        self.press(window, "clear_remote_btn")
        self.confirm_after_count_down(window)
        self.wait_for_request("DeleteOnFile")
        self.assertEqual(self.supplier_state()["deletes"], 1)

    def test_the_hard_preset_is_sent_as_the_game_ships_it_by_clicks(self):
        window = self.logged_in_window()
        self.press(window, "mode_hard_option")
        self.press(window, "save_button")
        self.press(window, "ok_button")
        self.wait_for_request("ConfigUpdate")
        shipped = os.path.join(os.path.dirname(os.path.dirname(SKIN_POINT)), "skin",
                               "PalWorldSettings3.ini")
        with open(shipped, "rb") as preset:
            self.assertEqual(base64.b64decode(self.supplier_state()["last_config_base64"]),
                             preset.read())

    def test_a_value_typed_in_the_custom_form_is_sent_by_clicks(self):
        window = self.logged_in_window()
        self.press(window, "mode_custom_option")
        self.press(window, "settings_search_edit")
        self.xdotool("type", "--delay", "30", "Day Time Speed")
        time.sleep(0.5)
        self.click(window, "edit_item_host", 290, 22)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "30", "3")
        self.press(window, "save_button")
        self.press(window, "ok_button")
        self.wait_for_request("ConfigUpdate")
        self.assertRegex(self.supplier_state()["last_config"], r"DayTimeSpeedRate=3[.,)]")

    def test_the_installer_and_uninstaller_wait_while_the_window_runs(self):
        def setup(*arguments):
            run = subprocess.run([WINE_RUN, "--prefix", self.prefix, *arguments], env=self.env(),
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=LIMIT)
            return run.returncode

        window_process = self.start_window()
        window = self.wait_for_window()
        self.assertEqual(setup(SETUP_EXE, "/S"), 2)
        installed = os.path.join(wine_e2e.user_folder(self.prefix), "AppData", "Local",
                                 "Programs", "quillet")
        self.assertFalse(os.path.exists(installed))
        self.xdotool("key", "--window", window, "alt+F4")
        window_process.wait(timeout=LIMIT)
        self.assertEqual(setup(SETUP_EXE, "/S"), 0)
        self.assertTrue(os.path.isfile(os.path.join(installed, "quillet.exe")))

        # The installed window runs: the uninstaller leaves everything as it is.
        self.program = os.path.join(installed, "quillet.exe")
        window_process = self.start_window()
        window = self.wait_for_window()
        # Run in place ("_?="), as the uninstaller's own copy in the temporary folder runs.
        folder = "C:\\users\\%s\\AppData\\Local\\Programs\\quillet" % (
            os.path.basename(wine_e2e.user_folder(self.prefix)))
        uninstall = (folder + "\\uninstall.exe", "/S", "_?=" + folder)
        self.assertEqual(setup(*uninstall), 2)
        self.assertTrue(os.path.isfile(os.path.join(installed, "quillet.exe")))
        self.xdotool("key", "--window", window, "alt+F4")
        window_process.wait(timeout=LIMIT)
        self.assertEqual(setup(*uninstall), 0)
        self.assertFalse(os.path.exists(os.path.join(installed, "quillet.exe")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[7:])
