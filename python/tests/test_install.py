"""python3 -m pip install --no-build-isolation into a fresh virtual
environment made with --system-site-packages: the README's way, offline,
with Debian's setuptools and wheel. Slow: the first run builds the library
with CMake, in CHATMIND_INSTALL_TEST_DIR (a scratch directory without it)."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

PYTHON_DIR = Path(__file__).resolve().parents[1]
EXAMPLE = PYTHON_DIR.parent / "examples" / "first_reply.py"


def run(args, **kwargs):
    result = subprocess.run([str(arg) for arg in args], capture_output=True, check=False,
                            timeout=1100, **kwargs)
    assert result.returncode == 0, (result.stdout + result.stderr).decode(errors="replace")
    return result.stdout.decode()


def test_pip_install_into_a_fresh_virtual_environment(tmp_path):
    work = Path(os.environ.get("CHATMIND_INSTALL_TEST_DIR") or tmp_path)
    environment = work / "venv"
    shutil.rmtree(environment, ignore_errors=True)
    run([sys.executable, "-m", "venv", "--system-site-packages", environment])
    python = environment / "bin" / "python"
    variables = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    variables["CHATMIND_BUILD_DIR"] = str(work / "cmake")
    run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
         "--disable-pip-version-check", PYTHON_DIR], env=variables)

    # Away from the sources, the installed package answers: the README's
    # three lines, and python3 -m chatmind.
    assert run([python, EXAMPLE], cwd=tmp_path, env=variables) == (
        "Привет! Рад тебя видеть. Как у тебя дела?\n")
    assert run([python, "-m", "chatmind"], cwd=tmp_path, env=variables,
               input="Привет!\n".encode()) == "Привет! Рад тебя видеть. Как у тебя дела?\n"
    package = Path(run([python, "-c", "import chatmind; print(chatmind.__file__)"],
                       cwd=tmp_path, env=variables).strip()).parent
    assert package.is_relative_to(environment)
    assert {"py.typed", "default.mind", "libchatmind_c.so"} <= {p.name for p in package.iterdir()}
