"""scripts/check-layers tried on a small tree of its own: each break must fail the check.

Every case copies the script into a fresh temporary tree that keeps the rules (the clean tree
passes), makes one break, runs the script there and reads what it reports.
"""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_layers", SCRIPT)
    spec = importlib.util.spec_from_loader("check_layers", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


RULES = load_script()

# A clean tree: the platform's foundation, two app layers, the server, each tested at its mirror.
CLEAN_TREE = {
    "src/platform/foundation/CMakeLists.txt":
        "lanxu_library(platform_foundation SOURCES Base.cpp LIBS Qt6::Core)\n",
    "src/platform/foundation/Base.h": "#pragma once\n#include <QString>\n",
    "src/platform/foundation/Base.cpp": '#include "Base.h"\n',
    "src/app/store/models/CMakeLists.txt": textwrap.dedent("""\
        # the models
        lanxu_library(app_store_models
            SOURCES Model.cpp  # one
            LIBS platform_foundation Qt6::Core)
        """),
    "src/app/store/models/Model.h": '#pragma once\n#include "Base.h"\n',
    "src/app/store/models/Model.cpp": '#include "Model.h"\n',
    "src/app/chat/core/CMakeLists.txt": textwrap.dedent("""\
        set(CHAT_LIBS app_store_models)
        lanxu_library(app_chat_core SOURCES Chat.cpp LIBS ${CHAT_LIBS} platform_foundation)
        """),
    "src/app/chat/core/Chat.h": "#pragma once\n#include <Model.h>\n",
    "src/app/chat/core/Chat.cpp": '#include "Chat.h"\n',
    "server/CMakeLists.txt": textwrap.dedent("""\
        add_subdirectory(http)
        add_subdirectory(routes)
        add_subdirectory(top)
        add_executable(lanxu-server main.cpp)
        target_link_libraries(lanxu-server PRIVATE server_top)
        """),
    "server/main.cpp": '#include "Server.h"\n',
    "server/http/CMakeLists.txt": "lanxu_library(server_http SOURCES Http.cpp LIBS platform_foundation)\n",
    "server/http/Http.h": "#pragma once\n",
    "server/http/Http.cpp": '#include "Http.h"\n',
    "server/routes/CMakeLists.txt": "lanxu_library(server_routes SOURCES Routes.cpp LIBS server_http)\n",
    "server/routes/Routes.h": '#pragma once\n#include "Http.h"\n',
    "server/routes/Routes.cpp": '#include "Routes.h"\n',
    "server/top/CMakeLists.txt": "lanxu_library(server_top SOURCES Server.cpp LIBS server_routes platform_foundation)\n",
    "server/top/Server.h": '#pragma once\n#include "Base.h"\n',
    "server/top/Server.cpp": '#include "Server.h"\n#include "Routes.h"\n',
    "tests/platform/foundation/BaseTest.cpp": '#include "Base.h"\n',
    "tests/app/store/models/ModelTest.cpp": '#include "Model.h"\n',
    "tests/app/chat/core/ChatTest.cpp": '#include "Chat.h"\n',
    "tests/server/http/HttpTest.cpp": '#include "Http.h"\n',
    "tests/server/routes/RoutesTest.cpp": '#include "Routes.h"\n',
    "tests/server/top/ServerTest.cpp": '#include "Server.h"\n',
}


def library_name(folder):
    parts = folder.split("/")
    if parts[:2] == ["src", "app"]:
        return "app_" + "_".join(parts[2:])
    return "_".join(parts).replace("src_", "")


def leaf_files(folder, source, with_tests):
    """A leaf folder with one source, its library, and a test at its mirror when asked."""
    files = {
        f"{folder}/{source}": "// a source\n",
        f"{folder}/CMakeLists.txt": f"lanxu_library({library_name(folder)} SOURCES {source})\n",
    }
    if with_tests:
        mirror = "tests/" + folder[len("src/"):] if folder.startswith("src/") else "tests/" + folder
        files[f"{mirror}/{source[:-4]}Test.cpp"] = "// a test\n"
    return files


def script_lists_tree():
    """The folders the script's own lists name, so that none of its entries is stale here."""
    files = {}
    for folder in RULES.UNTESTED_AT_MIRROR:
        files.update(leaf_files(folder, "Untested.cpp", with_tests=False))
    for index, (user, used) in enumerate(sorted(RULES.ALLOWED)):
        header = f"Allowed{index}.h"
        files[f"{used}/{header}"] = "#pragma once\n"
        if not any(name.startswith(user + "/") for name in files):
            files.update(leaf_files(user, f"User{index}.cpp", with_tests=True))
        files[f"{user}/User{index}.h"] = f'#pragma once\n#include "{header}"\n'
    return files


class CheckLayersOnATree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-layers-")
        self.addCleanup(shutil.rmtree, self.root)
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(SCRIPT, os.path.join(self.root, "scripts", "check-layers"))
        self.write(script_lists_tree())
        self.write(CLEAN_TREE)

    def write(self, files):
        for name, text in files.items():
            path = os.path.join(self.root, name)
            if text is None:
                os.remove(path)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def append(self, name, text):
        with open(os.path.join(self.root, name), "a", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        result = subprocess.run([sys.executable, os.path.join(self.root, "scripts", "check-layers")],
                                capture_output=True, text=True, check=False)
        return result.returncode, result.stdout + result.stderr

    def assert_passes(self):
        code, output = self.run_check()
        self.assertEqual((code, output), (0, ""))

    def assert_fails_with(self, *expected):
        code, output = self.run_check()
        self.assertEqual(code, 1, output)
        for text in expected:
            self.assertIn(text, output)

    def test_the_clean_tree_passes(self):
        self.assert_passes()

    def test_an_angle_include_upwards_fails_even_when_an_upward_link_makes_it_build(self):
        self.write({
            "src/platform/foundation/CMakeLists.txt":
                "lanxu_library(platform_foundation SOURCES Base.cpp LIBS app_store_models Qt6::Core)\n",
            "src/platform/foundation/Base.cpp": '#include "Base.h"\n#include <Model.h>\n',
        })
        self.assert_fails_with(
            "src/platform/foundation/Base.cpp: includes Model.h (src/app/store/models/Model.h)",
            "platform_foundation links app_store_models of src/app/store/models, src/platform uses nothing of src/app")

    def test_an_upward_link_alone_fails(self):
        self.write({"src/app/store/models/CMakeLists.txt":
                    "lanxu_library(app_store_models SOURCES Model.cpp)\n"
                    "target_link_libraries(app_store_models PRIVATE app_chat_core)\n"})
        self.assert_fails_with("app_store_models links app_chat_core of src/app/chat/core, "
                               "a folder not below src/app/store/models")

    def test_a_relative_include_of_an_app_header_from_the_platform_fails(self):
        self.append("src/platform/foundation/Base.cpp", '#include "../../app/store/models/Model.h"\n')
        self.assert_fails_with("src/platform/foundation/Base.cpp: includes ../../app/store/models/Model.h "
                               "(src/app/store/models/Model.h) of src/app/store/models, "
                               "src/platform uses nothing of src/app")

    def test_an_angle_include_of_a_higher_app_layer_fails(self):
        self.append("src/app/store/models/Model.cpp", "#include <Chat.h>\n")
        self.assert_fails_with("src/app/store/models/Model.cpp: includes Chat.h (src/app/chat/core/Chat.h)")

    def test_a_new_leaf_without_a_test_folder_fails(self):
        self.write(leaf_files("src/app/chat/extra", "Extra.cpp", with_tests=False))
        self.assert_fails_with("src/app/chat/extra: has no tests in tests/app/chat/extra")
        self.write({"tests/app/chat/extra/CMakeLists.txt": "# no tests yet\n"})
        self.assert_fails_with("src/app/chat/extra: has no tests in tests/app/chat/extra")

    def test_a_new_platform_folder_without_a_test_folder_fails(self):
        self.write({"src/platform/extra/Extra.cpp": "// a source\n"})
        self.assert_fails_with("src/platform/extra: has no tests in tests/platform/extra")

    def test_a_test_folder_that_mirrors_nothing_fails(self):
        self.write({"tests/app/chat/gone/GoneTest.cpp": "// a test\n"})
        self.assert_fails_with("tests/app/chat/gone: repeats no source folder")

    def test_an_upward_include_between_server_folders_fails(self):
        self.append("server/http/Http.cpp", "#include <Routes.h>\n")
        self.assert_fails_with("server/http/Http.cpp: includes Routes.h (server/routes/Routes.h) of "
                               "server/routes, a folder not below server/http")

    def test_a_server_folder_including_the_top_fails(self):
        self.write({"server/routes/Routes.cpp": '#include "Routes.h"\n#include "Server.h"\n'})
        self.assert_fails_with("server/routes/Routes.cpp: includes Server.h (server/top/Server.h) of server/top, "
                               "a folder not below server/routes")

    def test_a_server_folder_that_is_no_layer_or_no_library_fails(self):
        self.write({"server/misc/Misc.cpp": "// a source\n", "tests/server/misc/MiscTest.cpp": "// a test\n"})
        self.write({"server/routes/CMakeLists.txt": None})
        self.write({"server/CMakeLists.txt": "add_subdirectory(http)\nadd_subdirectory(top)\n"
                                             "add_library(server_routes STATIC routes/Routes.cpp)\n"})
        self.assert_fails_with("server/misc: is not a layer's folder",
                               "server/routes/CMakeLists.txt: defines no library")

    def test_the_server_using_the_app_fails(self):
        self.append("server/top/Server.cpp", "#include <Model.h>\n")
        self.assert_fails_with("server/top/Server.cpp: includes Model.h (src/app/store/models/Model.h) of "
                               "src/app/store/models, server/ uses nothing of src/app")

    def test_a_product_file_including_a_test_header_fails(self):
        self.write({"tests/app/chat/core/ChatFixture.h": "#pragma once\n"})
        self.append("src/app/chat/core/Chat.cpp", '#include "../../../../tests/app/chat/core/ChatFixture.h"\n')
        self.assert_fails_with("src/app/chat/core/Chat.cpp: includes ../../../../tests/app/chat/core/ChatFixture.h")

    def test_an_app_leaf_without_its_library_fails(self):
        self.write({"src/app/chat/core/CMakeLists.txt": "lanxu_library(chat_core SOURCES Chat.cpp)\n"})
        self.assert_fails_with("src/app/chat/core/CMakeLists.txt: does not define app_chat_core")

    def test_a_stale_exception_fails(self):
        folder = sorted(RULES.UNTESTED_AT_MIRROR)[0]
        mirror = "tests/" + folder[len("src/"):] if folder.startswith("src/") else "tests/" + folder
        self.write({f"{mirror}/NowTested.cpp": "// a test\n"})
        self.assert_fails_with(f"{folder} has its tests in {mirror} now")


if __name__ == "__main__":
    unittest.main()
