"""The package's declarations of the C interface match chatmind_c.h: the
numbers of its enumerations, the size of an error's message and the fields
of its structures, in order."""

import re
from pathlib import Path

import pytest

import chatmind
from chatmind import _library

HEADER_PATH = Path(__file__).resolve().parents[2] / "include" / "chatmind" / "chatmind_c.h"
HEADER = HEADER_PATH.read_text(encoding="utf-8")


def header_value(name: str) -> int:
    found = re.search(rf"\b{name}\b(?: =|) +([0-9]+)", HEADER)
    assert found, name
    return int(found.group(1))


def header_fields(struct: str) -> list:
    body = re.search(rf"typedef struct {struct} {{(.*?)}} {struct};", HEADER, re.S).group(1)
    body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
    return re.findall(r"(\w+)(?:\[\w+\])?;", body)


@pytest.mark.parametrize("name", [
    "OK", "ERROR_INVALID_ARGUMENT", "ERROR_NO_MEMORY", "ERROR_IO", "ERROR_ENCODING",
    "ERROR_CORRUPTION", "ERROR_INTERNAL", "ERROR_NOT_FOUND", "ERROR_BUSY", "ERROR_UNSUPPORTED",
    "ENCODING_UTF8", "ENCODING_WINDOWS_1251", "ERROR_MESSAGE_SIZE", "JOURNAL_SYNC_EVERY_PAIR",
    "JOURNAL_SYNC_GROUPED", "JOURNAL_SYNC_SYSTEM"])
def test_numbers(name):
    assert getattr(_library, name) == header_value(f"CHATMIND_{name}")


def test_version():
    assert _library.VERSION_MAJOR == header_value("CHATMIND_C_VERSION_MAJOR")
    assert _library.VERSION_MINOR <= header_value("CHATMIND_C_VERSION_MINOR")


def test_sources_are_the_rows_of_the_table():
    table = (HEADER_PATH.parent / "reply_sources.h").read_text(encoding="utf-8").partition(
        "#define CHATMIND_REPLY_SOURCES")[2]
    rows = re.findall(r"X\((\w+), \w+, \"(\w+)\",", table)
    assert [(source.name, source.value) for source in chatmind.Source] == [
        (name, value) for value, (name, _) in enumerate(rows)]
    assert [source.name.lower() for source in chatmind.Source] == [name for _, name in rows]


@pytest.mark.parametrize("record, struct", [(_library.ErrorRecord, "chatmind_error"),
                                            (_library.ExplanationRecord, "chatmind_explanation")])
def test_structures(record, struct):
    assert [name for name, _ in record._fields_] == header_fields(struct)
