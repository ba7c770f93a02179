"""scripts/bench-report run over stand-in benchmark programs that print what the real ones print.

Each stand-in writes the summary lines of its benchmark (the formats of bench/common/PairedRounds.h,
PairedTimes.h and the programs' own summaries) and the Google Benchmark JSON file it is asked for;
the report must read every figure into the page, keep the figures of benchmarks it did not run,
and fail on a program that fails or on a benchmark that measured nothing.
"""
import json
import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "bench-report")


def rounds_summary(title, first, second, unit, name, a, b, r):
    """PairedRounds::print's summary (rates)."""
    return (f"{title}, 2 paired rounds:\n  low / median / high:\n"
            "    %-22s %10.0f / %10.0f / %10.0f %s\n" % (first, *a, unit)
            + "    %-22s %10.0f / %10.0f / %10.0f %s\n" % (second, *b, unit)
            + "    ratio %-16s %10.2f / %10.2f / %10.2f\n" % (name, *r))


def times_summary(title, first, second, unit, name, a, b, r):
    """PairedTimes::print's summary (times)."""
    return (f"{title}, 2 paired rounds:\n  low / median / high:\n"
            "    %-24s %9.2f / %9.2f / %9.2f %s\n" % (first, *a, unit)
            + "    %-24s %9.2f / %9.2f / %9.2f %s\n" % (second, *b, unit)
            + "    ratio %-18s %9.2f / %9.2f / %9.2f\n" % (name, *r))


OUTPUTS = {
    "bench_startup": times_summary("process start to the first painted frame", "lanxu signed in", "bare window",
                                   "ms", "lanxu/bare", (90, 100, 118), (35, 40, 47), (2.1, 2.5, 3.0))
    + times_summary("the client's part", "lanxu before main", "lanxu from main", "ms", "before/after",
                    (32, 35, 43), (60, 65, 74), (0.5, 0.55, 0.6)),
    "bench_send": rounds_summary("text messages", "send line", "raw round trips", "messages/s", "line/raw",
                                 (900, 1000, 1100), (1800, 1900, 2000), (0.47, 0.52, 0.62)),
    "bench_link": rounds_summary("request round trips (batches of 100 requests in flight)", "link", "bare WebSocket",
                                 "round trips/s", "link/bare", (1, 2, 3), (1, 2, 3), (0.81, 1.00, 1.44))
    + rounds_summary("pushes (batches of 100)", "link", "bare WebSocket", "pushes/s", "link/bare", (1, 2, 3),
                     (1, 2, 3), (0.75, 0.84, 0.92)),
    "bench_memory": "resident memory against the chat's first frame (60.9 MiB), 2 rounds:\n"
                    "  ratio after pictures / first frame, low / median / high: 1.45 / 1.47 / 1.49\n",
    "bench_chat": "send key to the bubble's first painted frame, 40 sends:\n  1.9 2.4 ms\n"
                  "  low / median / high: 1.87 / 2.45 / 53.50 ms (one frame at 60 Hz: 16.67 ms)\n",
    "bench_kit": "painted full scroll of 10000 rows, 3 paired rounds:\n"
                 "  ratio table/list: median 1.92x (range 1.49-2.16)\n",
    "bench_pdf_pages": "resident memory of the preview on a 500-page PDF:\n"
                       "  first page shown 42.5 MiB; after scrolling to page 500 45.1 MiB (ratio 1.06, aim <= 1.5); "
                       "allocator trimmed 44.0 MiB (1.04); pages held drawn at the end: 4\n",
    "bench_store": "costliest depth: wall median 101.5 us, processor median 90.1 us (aim < 100 us at any depth)\n",
}
ENTRIES = {
    "bench_startup": [{"name": "BM_FirstSignInServiceContact/iterations:1/manual_time", "real_time": 131.4,
                       "time_unit": "ms"}],
    "bench_chat": [{"name": "BM_ChatOpen", "real_time": 41.23, "time_unit": "ms"}],
    # UseRealTime() adds "/real_time" to the name Google Benchmark writes.
    "bench_http": [{"name": "BM_SignedApiCall/real_time", "real_time": 95.24, "time_unit": "us"}],
    "bench_chatlist": [{"name": "BM_ChatListReload", "real_time": 3.5, "time_unit": "ms"},
                       {"name": "BM_ChatListReload_mean", "run_type": "aggregate", "real_time": 3.6,
                        "time_unit": "ms"}],
}


class BenchReportOnStandIns(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="bench-report-")
        self.addCleanup(shutil.rmtree, self.root)
        for folder in ("scripts", "docs", "build/bench"):
            os.makedirs(os.path.join(self.root, folder))
        shutil.copy(SCRIPT, os.path.join(self.root, "scripts", "bench-report"))
        for program in self.programs():
            self.stand_in(program, OUTPUTS.get(program, ""), ENTRIES.get(program, []))

    def programs(self):
        result = subprocess.run([sys.executable, SCRIPT, "--list"], capture_output=True, text=True, check=True)
        return result.stdout.split()

    def stand_in(self, program, output, entries, code=0):
        # A shell script, not Python: the report starts every program, and on a busy machine the
        # interpreter's start-up would make most of this test's time.
        path = os.path.join(self.root, "build", "bench", program)
        with open(path, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\n"
                    'for arg; do case $arg in --benchmark_out=*) out=${arg#--benchmark_out=};; esac; done\n'
                    f"printf '%s' {shlex.quote(json.dumps({'benchmarks': entries}))} > \"$out\"\n"
                    f"printf '%s' {shlex.quote(output)}\n"
                    f"exit {code}\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def report(self, *args):
        return subprocess.run([sys.executable, os.path.join(self.root, "scripts", "bench-report"), *args],
                              capture_output=True, text=True, check=False)

    def page(self):
        with open(os.path.join(self.root, "docs", "performance.md"), encoding="utf-8") as f:
            return f.read()

    def test_every_figure_printed_reaches_its_table(self):
        result = self.report()
        self.assertEqual(result.returncode, 0, result.stderr)
        page = self.page()
        for row in (
            "| lanxu / bare window | at most 3x | a bare Qt Widgets window (`bench_bare_window`) | 2.50 (2.10-3.00) |",
            "| lanxu, start to first frame | — | — | 100.00 ms (90.00-118.00) |",
            "| lanxu before `main` (loading) | — | — | 35.00 ms (32.00-43.00) |",
            "| send line / raw round trips | at least 0.5 | raw round trips of the send interface | 0.52 (0.47-0.62) |",
            "| round trips, link / bare | at least 0.85 | a bare WebSocket | 1.00 (0.81-1.44) |",
            "| pushes, link / bare | at least 0.85 | a bare WebSocket | 0.84 (0.75-0.92) |",
            "| at the first frame | — | — | 60.9 MiB |",
            "| send key to the bubble's first frame | a median under 16.7 ms | one frame at 60 Hz | "
            "median 2.45 ms (1.87-53.50) |",
            "| opening the chat | — | — | 41.2 ms |",
            "| signed API call | — | — | 95.2 us |",
            "| kit table / QListView | at most 2x | a `QListView` over the same rows | 1.92 (1.49-2.16) |",
            "| BM_ChatListReload | — | — | 3.5 ms |",
            "| first sign-in: service contact and welcome | — | — | 131 ms |",
            "| at the last page / first page | at most 1.5x | the resident memory with the first page shown | 1.06 |",
            "| first page shown | — | — | 42.5 MiB |",
            "| at the last page | — | — | 45.1 MiB |",
            "| pages held drawn at the end | — | — | 4 |",
        ):
            self.assertIn(row, page)
        self.assertIn("1.47 (1.45-1.49)", page)
        self.assertIn("wall median 101.5 us", page)
        self.assertNotIn("BM_ChatListReload_mean", page)
        self.assertIn("Measured on ", page)

    def test_a_run_of_some_benchmarks_keeps_the_figures_of_the_others(self):
        self.assertEqual(self.report().returncode, 0)
        self.stand_in("bench_send", OUTPUTS["bench_send"].replace("0.52", "0.61"), [])
        result = self.report("bench_send")
        self.assertEqual(result.returncode, 0, result.stderr)
        page = self.page()
        self.assertIn("0.61 (0.47-0.62)", page)
        self.assertIn("1.00 (0.81-1.44)", page)
        with open(os.path.join(self.root, "docs", "performance.json"), encoding="utf-8") as f:
            self.assertIn("bench_link", json.load(f))

    def test_render_writes_the_page_from_the_kept_figures_alone(self):
        self.assertEqual(self.report().returncode, 0)
        before = self.page()
        shutil.rmtree(os.path.join(self.root, "build"))
        os.remove(os.path.join(self.root, "docs", "performance.md"))
        self.assertEqual(self.report("--render").returncode, 0)
        self.assertEqual(self.page(), before)

    def test_a_failing_or_missing_benchmark_fails_the_report(self):
        self.stand_in("bench_kit", "", [], code=3)
        result = self.report("bench_kit")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("bench_kit failed", result.stderr)
        os.remove(os.path.join(self.root, "build", "bench", "bench_kit"))
        result = self.report("bench_kit")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("is not built", result.stderr)

    def test_a_benchmark_that_measured_nothing_fails_the_report(self):
        self.stand_in("bench_picker", "", [{"name": "BM_FirstScreenOfThumbnails/real_time", "real_time": 30000.0,
                                            "time_unit": "ms", "error_occurred": True,
                                            "error_message": "0 of 32 thumbnails came"}])
        result = self.report("bench_picker")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("bench_picker measured nothing", result.stderr)
        self.assertIn("0 of 32 thumbnails came", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "docs", "performance.md")))

    def test_an_unknown_benchmark_is_refused(self):
        result = self.report("bench_nothing")
        self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
