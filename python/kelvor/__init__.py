"""The structure of dBASE III tables (DBF), from Python: `notes(paths)` runs
the kelvor-notes program that this package installs beside itself and
yields, for each path in turn, its record: the header's and descriptors'
bytes and what they say, as `kelvor-notes --json` writes it (the schema is
doc/kelvor-notes.schema.json of the project).

    import kelvor
    for record in kelvor.notes(["PEOPLE.DBF", "ROADS.DBF"]):
        print(record["path"], record["status"], [note["name"] for note in record.get("notes", [])])

A table that cannot be read is a record too, with status 1 and the
program's message, and the run goes on; a run that cannot be made at all
raises KelvorError, with the program's own words.
"""

from __future__ import annotations

import json
import os
import subprocess
import threading
from importlib import metadata
from typing import Any, Dict, Iterable, Iterator, Union

__all__ = ["KelvorError", "notes", "program"]

Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Record = Dict[str, Any]


class KelvorError(Exception):
    """A run of kelvor-notes that could not be made, or that ended otherwise
    than with a record for each table: the program's words, where it said
    any."""


def program() -> str:
    """The kelvor-notes that was installed with this package (its script),
    by the files the installer recorded."""
    names = {"kelvor-notes", "kelvor-notes.exe"}
    for file in metadata.files("kelvor") or []:
        if file.name in names:
            found = str(file.locate())
            if os.path.isfile(found):
                return found
    raise KelvorError("kelvor-notes is not installed with this package: install the wheel for this system")


def _encoded(path: Path) -> bytes:
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError(f"a path holds a NUL byte, which no file's name can: {encoded!r}")
    return encoded


def notes(paths: Iterable[Path]) -> Iterator[Record]:
    """Yields the record of each of `paths` in turn, as kelvor-notes --json
    writes it, as each table is done: one run of the program for them all,
    the paths handed to it as they come (NUL-separated on its standard
    input). Raises KelvorError where the program cannot be run or ends
    otherwise than with status 0 or 1 (1: some table was not read, which
    its record says)."""
    command = [program(), "--json", "--files-from", "-", "-0"]
    try:
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        raise KelvorError(f"kelvor-notes could not be started: {error.strerror}") from error
    failure: list[BaseException] = []
    errors: list[bytes] = []

    def feed() -> None:
        try:
            for path in paths:
                process.stdin.write(_encoded(path) + b"\0")
            process.stdin.close()
        except BaseException as error:  # handed on to the caller's thread
            failure.append(error)
            process.kill()

    def collect() -> None:
        errors.append(process.stderr.read())

    helpers = [threading.Thread(target=feed, daemon=True), threading.Thread(target=collect, daemon=True)]
    for helper in helpers:
        helper.start()
    try:
        for line in process.stdout:
            yield json.loads(line)
    finally:
        # A caller that stops early ends the run.
        if process.poll() is None:
            process.kill()
        for helper in helpers:
            helper.join()
        for stream in (process.stdin, process.stdout, process.stderr):
            try:
                stream.close()
            except BrokenPipeError:
                pass
        status = process.wait()
    # The caller's paths' own fault first (a path that is none), then the
    # program's words; a pipe broken by a program that ended says nothing.
    if failure and not isinstance(failure[0], BrokenPipeError):
        raise failure[0]
    said = b"".join(errors).decode("utf-8", "replace").strip()
    if status not in (0, 1) or said:
        raise KelvorError(said or f"kelvor-notes ended with status {status}")
