#!/usr/bin/env python3
"""Adds the digest table to the installer's compiled resources.

    gen_digests.py IN.res OUT.res

Reads every resource windres compiled from resources/dvinstall.rc (payload, reporter,
skin pictures, dialog frames, strings) and writes OUT.res: the same resources and one
more, "DIGESTS"/1, the table the installer checks itself against before it changes
anything (engine/digest_table.h has the layout). Each entry is keyed by resource type
and id and holds the size and CRC-32 of the bytes as stored. Left out: what Windows
reads before the program runs (application manifest, version, icons); damage there
stops the program before it can say anything. A last entry, "FILE", gets the digest of
the whole linked file from tools/seal_digests.py.

The table is built from the compiled resources themselves, so a resource added to the
script is covered without a change here. The build stops on a resource the table
cannot name (a named id, a type name over 8 ASCII characters, two languages of one
type and id) and when the reporter or the skin is missing."""
import struct
import sys
import zlib

TABLE_TYPE = "DIGESTS"
TABLE_ID = 1
FILE_TYPE = "FILE"
# RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST: read by Windows before the program runs.
EXCLUDED = {3, 14, 16, 24}
# What the installer runs and draws: each must be in the table (a wrong exclusion would
# drop them). The payload is covered the same way, but a release folder of empty files
# alone carries no IDV resource (an empty file is written without one).
REQUIRED = ("EXE", "PNG")


def fail(message):
    sys.stderr.write(f"gen_digests: {message}\n")
    sys.exit(1)


def read_id(data, at):
    """A .res type or name field: (value, next offset); value is an int or a str."""
    if data[at:at + 2] == b"\xff\xff":
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
        if end >= len(data):
            fail("a resource header runs past the file")
    return data[at:end].decode("utf-16-le"), end + 2


def read_res(data):
    """Every entry of a .res file: (type, name, language, header bytes, data bytes)."""
    entries = []
    at = 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        if header < 32 or at + header + size > len(data):
            fail(f"damaged .res entry at {at}")
        rtype, p = read_id(data, at + 8)
        name, p = read_id(data, p)
        p = (p + 3) & ~3
        language = struct.unpack_from("<H", data, p + 6)[0]
        entries.append((rtype, name, language, data[at:at + header],
                        data[at + header:at + header + size]))
        at = (at + header + size + 3) & ~3
    return entries


def type_text(rtype):
    text = f"#{rtype}" if isinstance(rtype, int) else rtype
    if not text or len(text) > 8 or not all(0x21 <= ord(c) <= 0x7E for c in text):
        fail(f"resource type {rtype!r} cannot be named in the table (8 ASCII characters)")
    return text


def table_bytes(entries):
    rows = []
    seen = set()
    for rtype, name, _language, _header, body in entries:
        if rtype == 0 and name == 0:
            continue  # the .res file's own leading empty entry
        if rtype in EXCLUDED:
            continue
        if rtype == TABLE_TYPE:
            fail("the resources already hold a digest table")
        if not isinstance(name, int):
            fail(f"resource {rtype!r}/{name!r} has a named id; the table keys by number")
        key = (type_text(rtype), name)
        if key in seen:
            fail(f"resource {key[0]}/{name} is there in two languages")
        seen.add(key)
        rows.append((key[0], name, len(body), zlib.crc32(body)))
    for kind in REQUIRED:
        if not any(row[0] == kind for row in rows):
            fail(f"no {kind} resource: the table would not cover it")
    # The whole file's digest, written once the installer is linked (seal_digests.py).
    rows.append((FILE_TYPE, 0, 0, 0))
    table = b"DVDIGST1" + struct.pack("<II", len(rows), 0)
    for text, rid, size, crc in rows:
        table += text.encode("ascii").ljust(8, b"\0") + struct.pack("<IIII", rid, size, crc, 0)
    return table + struct.pack("<I", zlib.crc32(table))


def res_entry(rtype, rid, body):
    """One .res entry: a named type, a numbered id, language neutral."""
    fields = rtype.encode("utf-16-le") + b"\0\0" + struct.pack("<HH", 0xFFFF, rid)
    while (8 + len(fields)) % 4:
        fields += b"\0"
    # DataVersion, MemoryFlags (moveable, pure), LanguageId, Version, Characteristics.
    fields += struct.pack("<IHHII", 0, 0x30, 0, 0, 0)
    entry = struct.pack("<II", len(body), 8 + len(fields)) + fields + body
    return entry + b"\0" * (-len(entry) % 4)


def main(argv):
    if len(argv) != 3:
        fail("usage: gen_digests.py IN.res OUT.res")
    with open(argv[1], "rb") as f:
        data = f.read()
    table = table_bytes(read_res(data))
    out = data + b"\0" * (-len(data) % 4) + res_entry(TABLE_TYPE, TABLE_ID, table)
    with open(argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv)
