"""What the tests of the chatmind package share: mind files written from
text, in a scratch directory."""

from pathlib import Path
from typing import Callable, List

import pytest


def mind_bytes(lines: List[str]) -> bytes:
    """A mind file of `lines`: Windows-1251 with CR LF, as authors keep it."""
    return b"".join(line.encode("cp1251") + b"\r\n" for line in lines)


@pytest.fixture
def write_mind(tmp_path: Path) -> Callable[..., Path]:
    def write(lines: List[str], name: str = "bot.mind") -> Path:
        path = tmp_path / name
        path.write_bytes(mind_bytes(lines))
        return path

    return write
