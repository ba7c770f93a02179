"""scripts/check-format tried on a small repository of its own.

Each case copies the script and the repository's .clang-format into a fresh git repository with a
formatted source and a header that clang-format would take for Objective-C, changes one thing and
runs the script there.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

FORMATTED_SOURCE = '#include "UIView.h"\n\nint answer() {\n    return 42;\n}\n'
# Names of UIKit's classes make clang-format guess Objective-C for a .h file.
OBJC_LOOKING_HEADER = """#pragma once

class QWidget;

class UIView {
public:
    static void addSubview(QWidget* parent, QWidget* child);
    static void setNeedsLayout(QWidget* view);
};
"""


class CheckFormatOnARepository(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-format-")
        self.addCleanup(shutil.rmtree, self.root)
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(os.path.join(REPOSITORY, "scripts", "check-format"), os.path.join(self.root, "scripts"))
        shutil.copy(os.path.join(REPOSITORY, ".clang-format"), self.root)
        # A check only reads: were it to install anything, this would leave its mark.
        self.write("scripts/install-deps", '#!/bin/sh\ntouch "$(dirname "$0")/../installed"\n')
        os.chmod(os.path.join(self.root, "scripts", "install-deps"), 0o755)
        self.write("src/Answer.cpp", FORMATTED_SOURCE)
        self.write("src/UIView.h", OBJC_LOOKING_HEADER)
        self.git("init", "-q")
        self.git("add", ".")

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def git(self, *args):
        subprocess.run(["git", *args], cwd=self.root, check=True)

    def run_check(self, env=None):
        result = subprocess.run([os.path.join(self.root, "scripts", "check-format")], capture_output=True,
                                text=True, env=env, check=False)
        self.assertFalse(os.path.exists(os.path.join(self.root, "installed")))
        return result.returncode, result.stdout + result.stderr

    def test_formatted_files_pass_and_the_header_is_checked_as_cpp(self):
        code, output = self.run_check()
        self.assertEqual((code, output), (0, ""))

    def test_a_misformatted_header_taken_for_objective_c_fails(self):
        self.write("src/UIView.h", OBJC_LOOKING_HEADER.replace("    static void addSubview", "static   void addSubview"))
        code, output = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("not formatted", output)
        self.assertIn("src/UIView.h", output)
        self.assertNotIn("src/Answer.cpp", output)

    def test_headers_are_checked_as_cpp_even_without_an_objective_c_style(self):
        with open(os.path.join(REPOSITORY, ".clang-format"), encoding="utf-8") as f:
            cpp_only = "---" + f.read().split("---")[1]
        self.assertIn("Language: Cpp", cpp_only)
        self.write(".clang-format", cpp_only)
        self.assertEqual(self.run_check(), (0, ""))
        self.write("src/UIView.h", OBJC_LOOKING_HEADER.replace("    static void addSubview", "static   void addSubview"))
        code, output = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("not formatted", output)
        self.assertNotIn("could not check", output)

    def test_a_misformatted_source_fails(self):
        self.write("src/Answer.cpp", FORMATTED_SOURCE.replace("int answer()", "int   answer( )"))
        code, output = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("src/Answer.cpp", output)

    def test_an_untracked_file_is_not_checked(self):
        self.write("src/Scratch.cpp", "int   scratch( );\n")
        self.assertEqual(self.run_check(), (0, ""))

    def test_any_other_complaint_of_clang_format_fails(self):
        self.write(".clang-format", "---\nLanguage: Cpp\nIndentWidth: banana\n")
        code, output = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("could not check", output)
        self.assertIn("src/Answer.cpp", output)
        self.assertIn("src/UIView.h", output)

    def test_without_clang_format_it_says_so_and_installs_nothing(self):
        tools = os.path.join(self.root, "tools")
        os.makedirs(tools)
        for tool in ("bash", "dirname"):
            os.symlink(shutil.which(tool), os.path.join(tools, tool))
        code, output = self.run_check(env={"PATH": tools})
        self.assertEqual(code, 2)
        self.assertIn("clang-format is missing", output)


if __name__ == "__main__":
    unittest.main()
