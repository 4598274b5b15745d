"""The notes beside a listing: what the header's and the descriptors' bytes
say, with the file's size and the names beside it, in plain words. They
validate nothing: the listing is what the bytes are, the notes what they say.
The page's notes.js says the same in the same words; both are held to
tests/notes/cases.json.

The table is read as the program reads it: the 32-byte header, then 32-byte
blocks to the one that starts with 0x0D or to the end of the file, and no
further."""

import os

# Byte 0: the family and version, and whether a memo file goes with it.
VERSION_NAMES = {
    0x02: "a FoxBASE table, without a memo file",
    0x03: "a dBASE III PLUS table, without a memo file (most programs write this byte)",
    0x04: "a dBASE 7 table, without a memo file",
    0x05: "a dBASE 5 table, without a memo file",
    0x30: "a Visual FoxPro table",
    0x31: "a Visual FoxPro table with an autoincrement field",
    0x32: "a Visual FoxPro table with a Varchar or Varbinary field",
    0x43: "a dBASE IV SQL table, without a memo file",
    0x63: "a dBASE IV SQL system table, without a memo file",
    0x83: "a dBASE III PLUS table, with a memo file (.DBT)",
    0x8B: "a dBASE IV table, with a memo file (.DBT)",
    0x8E: "a dBASE IV table with an SQL table, without a memo file",
    0xCB: "a dBASE IV SQL table, with a memo file (.DBT)",
    0xE5: "a table of the SIX driver of Clipper, with a memo file (.SMT)",
    0xF5: "a FoxPro 2 table, with a memo file (.FPT)",
    0xFB: "a FoxBASE table, with a memo file",
}
# Visual FoxPro states its memo file in byte 28 and keeps 263 bytes after the
# terminator for the path of its database container.
VISUAL_FOXPRO = {0x30, 0x31, 0x32}
VISUAL_FOXPRO_ROOM = 263

# Byte 29, the language driver: the code page of the text, and its script.
LANGUAGE_DRIVERS = {
    0x01: (437, "MS-DOS, U.S."), 0x02: (850, "MS-DOS, international"), 0x03: (1252, "Windows ANSI"),
    0x04: (10000, "Macintosh Roman"), 0x08: (865, "Danish OEM"), 0x09: (437, "Dutch OEM"), 0x0A: (850, "Dutch OEM"),
    0x0B: (437, "Finnish OEM"), 0x0D: (437, "French OEM"), 0x0E: (850, "French OEM"), 0x0F: (437, "German OEM"),
    0x10: (850, "German OEM"), 0x11: (437, "Italian OEM"), 0x12: (850, "Italian OEM"), 0x13: (932, "Japanese Shift-JIS"),
    0x14: (850, "Spanish OEM"), 0x15: (437, "Swedish OEM"), 0x16: (850, "Swedish OEM"), 0x17: (865, "Norwegian OEM"),
    0x18: (437, "Spanish OEM"), 0x19: (437, "English OEM, Britain"), 0x1A: (850, "English OEM, Britain"),
    0x1B: (437, "English OEM, U.S."), 0x1C: (863, "French OEM, Canada"), 0x1D: (850, "French OEM"),
    0x1F: (852, "Czech OEM"), 0x22: (852, "Hungarian OEM"), 0x23: (852, "Polish OEM"), 0x24: (860, "Portuguese OEM"),
    0x25: (850, "Portuguese OEM"), 0x26: (866, "Russian OEM"), 0x37: (850, "English OEM, U.S."),
    0x40: (852, "Romanian OEM"), 0x4D: (936, "Chinese GBK"), 0x4E: (949, "Korean"), 0x4F: (950, "Chinese Big5"),
    0x50: (874, "Thai"), 0x57: (1252, "Windows ANSI"), 0x58: (1252, "Western European ANSI"),
    0x59: (1252, "Spanish ANSI"), 0x64: (852, "MS-DOS, Eastern European"), 0x65: (866, "MS-DOS, Russian"),
    0x66: (865, "MS-DOS, Nordic"), 0x67: (861, "MS-DOS, Icelandic"), 0x68: (895, "MS-DOS, Kamenicky (Czech)"),
    0x69: (620, "MS-DOS, Mazovia (Polish)"), 0x6A: (737, "MS-DOS, Greek"), 0x6B: (857, "MS-DOS, Turkish"),
    0x6C: (863, "MS-DOS, French Canadian"), 0x78: (950, "Windows, Traditional Chinese"), 0x79: (949, "Windows, Korean"),
    0x7A: (936, "Windows, Simplified Chinese"), 0x7B: (932, "Windows, Japanese"), 0x7C: (874, "Windows, Thai"),
    0x7D: (1255, "Windows, Hebrew"), 0x7E: (1256, "Windows, Arabic"), 0x86: (737, "Greek OEM"),
    0x87: (852, "Slovenian OEM"), 0x88: (857, "Turkish OEM"), 0x96: (10007, "Macintosh, Russian"),
    0x97: (10029, "Macintosh, Eastern European"), 0x98: (10006, "Macintosh, Greek"),
    0xC8: (1250, "Windows, Eastern European"), 0xC9: (1251, "Windows, Cyrillic"), 0xCA: (1254, "Windows, Turkish"),
    0xCB: (1253, "Windows, Greek"), 0xCC: (1257, "Windows, Baltic"),
}

NUMERIC = ord("N")


def _hex(byte):
    return "0x%02X" % byte


def _counted(count, what):
    return "%d %s%s" % (count, what, "" if count == 1 else "s")


def _listed(numbers):
    if len(numbers) == 1:
        return str(numbers[0])
    return "%s and %d" % (", ".join(str(number) for number in numbers[:-1]), numbers[-1])


def _stem(name):
    return os.path.splitext(name)[0]


def _name_beside(beside, name):
    for other in beside:
        if other.lower() == name.lower():
            return other
    return None


def read_table_start(path):
    """The header and the descriptors of the table at `path`, to the block
    that starts with 0x0D (itself included) or to the end of the file."""
    piece = 2048 * 32  # whole blocks at a time: a file that is no table may have millions
    with open(path, "rb") as table:
        start = bytearray(table.read(32))
        if len(start) < 32:
            return bytes(start)
        while True:
            blocks = table.read(piece)
            for at in range(0, len(blocks), 32):
                if blocks[at] == 0x0D:
                    return bytes(start + blocks[: at + 32])
            start += blocks
            if len(blocks) < piece:
                return bytes(start)


def _walk(start):
    fields = []
    at = 32
    while at + 32 <= len(start) and start[at] != 0x0D:
        kind = start[at + 11]
        width = start[at + 16] if kind == NUMERIC else start[at + 16] + 256 * start[at + 17]
        fields.append({"type": kind, "width": width, "byte_width": start[at + 16],
                       "word_wide": kind != NUMERIC and start[at + 17] != 0})
        at += 32
    return fields, at < len(start) and start[at] == 0x0D


def _version_note(version, flags):
    name = VERSION_NAMES.get(version)
    if name is None:
        return "%s is not a version byte of the dBASE family: this may be no table." % _hex(version)
    if version not in VISUAL_FOXPRO:
        return "%s: %s." % (_hex(version), name)
    return "%s: %s; byte 28 says it has %s." % (
        _hex(version), name, "a memo file (.FPT)" if flags & 0x02 else "no memo file")


def _code_page_note(driver, table, beside, cpg_text):
    known = LANGUAGE_DRIVERS.get(driver)
    if driver == 0:
        stated = "Byte 29 states no code page."
    elif known:
        stated = "Byte 29, %s, states code page %d (%s)." % (_hex(driver), known[0], known[1])
    else:
        stated = "Byte 29, %s, is a language driver of no known code page." % _hex(driver)
    cpg = _name_beside(beside, _stem(table) + ".cpg")
    if cpg is None:
        return stated
    lines = cpg_text(cpg).splitlines()
    says = lines[0].strip() if lines else ""
    return "%s The .cpg beside it, %s, %s." % (stated, cpg, "is empty" if says == "" else 'says "%s"' % says)


def _header_length_note(header_length, version, fields, terminated):
    room = VISUAL_FOXPRO_ROOM if version in VISUAL_FOXPRO else 0
    room_for = None
    if header_length >= 33 + room and (header_length - 33 - room) % 32 == 0:
        room_for = (header_length - 33 - room) // 32
    if not terminated:
        return ("No 0x0D terminator: the walk over the descriptors ran to the end of the file, after %s. "
                "Bytes 8\u20139 give a header of %d bytes%s." % (
                    _counted(len(fields), "block"), header_length,
                    "" if room_for is None else ", room for " + _counted(room_for, "descriptor")))
    taken = 32 + 32 * len(fields) + 1
    expected = taken + room
    if header_length == expected:
        return None
    if room_for is None:
        difference = header_length - expected
        how = "%s %s." % (_counted(abs(difference), "byte"), "more" if difference > 0 else "fewer")
    else:
        how = "room for %s, %d %s than it found." % (
            _counted(room_for, "descriptor"), abs(room_for - len(fields)), "more" if room_for > len(fields) else "fewer")
    return "Bytes 8\u20139 give a header of %d bytes, but the %s the walk found and the terminator take %d%s: %s" % (
        header_length, _counted(len(fields), "descriptor"), taken,
        " (%d with the %d bytes Visual FoxPro keeps after it)" % (expected, room) if room else "", how)


def _record_length_note(record_length, fields):
    listed_length = 1 + sum(field["width"] for field in fields)
    if listed_length == record_length:
        return None
    note = ("Bytes 10\u201311 give a record length of %d, but the deletion flag and the widths as listed take %d."
            % (record_length, listed_length))
    if not any(field["word_wide"] for field in fields):
        return note
    byte_length = 1 + sum(field["byte_width"] for field in fields)
    return "%s With the width of each field that is not Numeric read as byte 16 alone, they take %d, which %s." % (
        note, byte_length, "fits" if byte_length == record_length else "does not fit either")


def _memo_note(version, table, beside, fields):
    memo_types = "MGP" if version in VISUAL_FOXPRO else "MBGP"
    ordinals = [index + 1 for index, field in enumerate(fields) if chr(field["type"]) in memo_types]
    if not ordinals:
        return None
    if version in VISUAL_FOXPRO or version == 0xF5:
        extension = "FPT"
    elif version == 0xE5:
        extension = "SMT"
    else:
        extension = "DBT"
    memo = "%s.%s" % (_stem(table), extension)
    if _name_beside(beside, memo) is not None:
        return None
    return "%s %s %s a memo file, %s, and none is beside the table (in any case of letters)." % (
        "Field" if len(ordinals) == 1 else "Fields", _listed(ordinals), "needs" if len(ordinals) == 1 else "need", memo)


def _file_size_note(size, header_length, records, record_length):
    taken = header_length + records * record_length
    if size in (taken, taken + 1):
        return None

    def whole(count):
        return record_length > 0 and count % record_length == 0

    of = "the header and %s of %s" % (_counted(records, "record"), _counted(record_length, "byte"))
    if size < taken:
        short = taken - size
        return "The file is %d bytes, %d fewer than %s take (%d)%s." % (
            size, short, of, taken, ": %s short" % _counted(short // record_length, "record") if whole(short) else "")
    extra = size - taken - 1
    return "The file is %d bytes, %d more than %s and the end-of-file byte take (%d)%s." % (
        size, extra, of, taken + 1, ": %s more" % _counted(extra // record_length, "record") if whole(extra) else "")


def table_notes(start, size, name, beside=(), cpg_text=lambda name: ""):
    """The notes on the table `name`, of `size` bytes, whose header and
    descriptors are `start`, with the names of the files `beside` it and
    `cpg_text(name)` the text of one of them: [(note, words)]. None for a
    file shorter than a header: the listing says why."""
    if size < 32 or len(start) < 32:
        return []

    def word(at):
        return start[at] + 256 * start[at + 1]

    version = start[0]
    header_length = word(8)
    record_length = word(10)
    fields, terminated = _walk(start)
    notes = [
        ("version", _version_note(version, start[28])),
        ("code-page", _code_page_note(start[29], name, list(beside), cpg_text)),
        ("header-length", _header_length_note(header_length, version, fields, terminated)),
        ("record-length", _record_length_note(record_length, fields)),
        ("memo", _memo_note(version, name, list(beside), fields)),
        ("file-size", _file_size_note(size, header_length, word(4) + 65536 * word(6), record_length)),
    ]
    return [(note, words) for note, words in notes if words is not None]


def notes_on_file(path):
    """The notes on the table file at `path`, from its header and descriptors,
    its size and the files of its folder."""
    folder, name = os.path.split(path)
    folder = folder or "."
    beside = [other for other in os.listdir(folder) if other != name]

    def cpg_text(other):
        with open(os.path.join(folder, other), "rb") as cpg:
            return cpg.read(256).decode("utf-8", "replace")

    return table_notes(read_table_start(path), os.path.getsize(path), name, beside, cpg_text)
