"""Builds the package with the C interface's library inside it. The library
is built with CMake from the chatmind sources around this directory, in a
build directory that later builds reuse, so that it is built only when it is
not built yet; CHATMIND_BUILD_DIR names another build directory, such as an
existing build of chatmind."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
if sys.platform == "win32":
    LIBRARY = "chatmind_c.dll"
elif sys.platform == "darwin":
    LIBRARY = "libchatmind_c.dylib"
else:
    LIBRARY = "libchatmind_c.so"


def project_version() -> str:
    """The version of the chatmind sources."""
    found = re.search(r"project\(chatmind VERSION ([0-9.]+)",
                      (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8"))
    if not found:
        raise SystemExit(f"chatmind: {SOURCE} holds no chatmind sources; install the package "
                         "from a chatmind checkout with "
                         "'python3 -m pip install --no-build-isolation ./python'")
    return found.group(1)


class BuildWithLibrary(build_py):
    """Puts the library and the bundled mind into the package."""

    def run(self) -> None:
        super().run()
        package = Path(self.build_lib) / "chatmind"
        shutil.copyfile(self.build_library(), package / LIBRARY)
        shutil.copyfile(SOURCE / "data" / "default.mind", package / "default.mind")

    def build_library(self) -> Path:
        build_base = Path(self.get_finalized_command("build").build_base)
        build_dir = Path(os.environ.get("CHATMIND_BUILD_DIR") or build_base / "cmake").resolve()
        if not (build_dir / "CMakeCache.txt").exists():
            configure = ["cmake", "-S", str(SOURCE), "-B", str(build_dir),
                         "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                         "-DCHATMIND_BUILD_TOOLS=OFF"]
            if shutil.which("ninja"):
                configure += ["-G", "Ninja"]
            subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "chatmind_c"], check=True)
        return build_dir / LIBRARY


class BinaryDistribution(Distribution):
    """A wheel for this platform: the package holds a compiled library."""

    def has_ext_modules(self) -> bool:
        return True


setup(version=project_version(), cmdclass={"build_py": BuildWithLibrary},
      distclass=BinaryDistribution)
