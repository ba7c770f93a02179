"""scripts/list-skipped over small CTest logs: it lists every skip with its reason, and in CI
(CI=true) fails the run on a skip for a stand-in that scripts/install-deps installs, or for a small
or a FUSE file system that CI, as root, can always mount.

Each case writes a LastTest.log into a temporary build folder, in the layout CTest writes, and
runs the script there as .ci/run does.
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "list-skipped")


def test_entry(name, output_lines, skipped):
    """One test's part of a CTest log: its output and, for a skip, CTest's pass reason."""
    lines = [
        f'"{name}" start time: Dec 17 18:40 UTC',
        "Output:",
        "----------------------------------------------------------",
    ]
    lines += output_lines
    lines += ["<end of output>", "Test time =   1.00 sec", "----------------------------------------------------------"]
    if skipped:
        lines += ["Test Pass Reason:", "Skip regular expression found in output.", '"SKIP_REGULAR_EXPRESSION=[  SKIPPED ]"']
    else:
        lines += ["Test Passed."]
    lines.append(f'"{name}" end time: Dec 17 18:40 UTC')
    return lines


def gtest_skip(case, reason):
    """Google Test's output of a case that skipped itself with the reason."""
    return [
        "Note: Google Test filter = " + case,
        "[ RUN      ] " + case,
        "/work/tests/e2e/shell/DesktopStandInsFixture.h:45: Skipped",
        reason,
        "",
        "[  SKIPPED ] " + case + " (0 ms)",
    ]


DESKTOP = "ShellDesktopWindow.OneClickBack/x"
BUS = "ScreenSaverInhibitor.HoldsTheScreenWhilePlaying"
SOUND = "ChatMicrophone.RecordsTheDefaultInput"
STALLED_MOUNT = "SendMessageManager.AStalledMountLetsTheSendGo"
NO_LOCKS = "SingleInstance.AHomeWhoseFileSystemTakesNoLocksStartsAndSaysWhatItCannotPromise"
SMALL_DISK = "FullDisk.SendingOnAFullDiskSaysSo"
HEAVY = "DocumentPreview.TenLargePhotos"
CHILD = "TwoPeopleChat.Client"
PASSED = "ChatScreen.Opens"


class ListSkipped(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.build = os.path.join(self.dir.name, "build")
        os.makedirs(os.path.join(self.build, "Testing", "Temporary"))

    def tearDown(self):
        self.dir.cleanup()

    def write_log(self, skips):
        """A log with one passed test and a skip for each (case, reason)."""
        lines = test_entry(PASSED, ["[       OK ] " + PASSED], skipped=False)
        for case, reason in skips:
            lines += test_entry(case, gtest_skip(case, reason), skipped=True)
        with open(os.path.join(self.build, "Testing", "Temporary", "LastTest.log"), "w", encoding="utf-8") as log:
            log.write("\n".join(lines) + "\n")

    def run_script(self, ci):
        environment = {key: value for key, value in os.environ.items() if key != "CI"}
        if ci is not None:
            environment["CI"] = ci
        return subprocess.run([sys.executable, SCRIPT, self.build], capture_output=True, text=True,
                              env=environment, check=False)

    def test_each_skip_is_listed_with_its_reason_and_passes_outside_ci(self):
        self.write_log([(DESKTOP, "no private desktop: Xvfb did not start within 10 s"),
                        (STALLED_MOUNT, "no stalled mount can be made here: /dev/fuse: No such file or directory")])
        result = self.run_script(ci=None)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("Skipped tests (2)", result.stdout)
        self.assertIn(f"{DESKTOP}: no private desktop: Xvfb did not start within 10 s", result.stdout)
        self.assertIn(f"{STALLED_MOUNT}: no stalled mount can be made here", result.stdout)
        self.assertNotIn(PASSED, result.stdout)

    def test_in_ci_a_missing_stand_in_fails_the_run(self):
        cases = [
            (DESKTOP, "no private desktop: openbox did not start within 10 s"),
            (BUS, "no private session bus: dbus-daemon did not start"),
            (SOUND, "no private sound server: pulseaudio did not start within 10 s"),
            (SMALL_DISK, "no small file system can be made here: cannot mount a tmpfs: Operation not permitted"),
            (NO_LOCKS, "no FUSE file system can be made here: cannot use /dev/fuse: "
                       "No such file or directory"),
            (STALLED_MOUNT, "no stalled mount can be made here: mount: Operation not permitted"),
        ]
        for ci in ("true", "TRUE", "1"):
            for case, reason in cases:
                with self.subTest(ci=ci, case=case):
                    self.write_log([(case, reason), (CHILD, "runs only as a client of a two-people test")])
                    result = self.run_script(ci=ci)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn("must not skip", result.stdout)
                    failing = result.stdout.split("must not skip", 1)[1]
                    self.assertIn(case, failing)
                    self.assertNotIn(CHILD, failing)

    def test_in_ci_other_skips_pass(self):
        self.write_log([(HEAVY, "heavy: set LANXU_HEAVY_TESTS=1 to run it"),
                        (CHILD, "runs only as a client of a two-people test")])
        for ci in ("true", "false", ""):
            with self.subTest(ci=ci):
                result = self.run_script(ci=ci)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertIn("Skipped tests (2)", result.stdout)

    def test_outside_ci_a_missing_stand_in_only_informs(self):
        self.write_log([(DESKTOP, "no private desktop: Xvfb, openbox not installed")])
        for ci in (None, "false", "0"):
            with self.subTest(ci=ci):
                self.assertEqual(self.run_script(ci=ci).returncode, 0)


if __name__ == "__main__":
    unittest.main()
