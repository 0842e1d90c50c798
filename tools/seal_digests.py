#!/usr/bin/env python3
"""Seals a linked installer: writes the digest of its whole file into the digest
table's "FILE" entry (engine/digest_table.h).

    seal_digests.py INSTALLER.exe

gen_digests.py puts the table into the resources with a "FILE" entry of size and CRC
zero; once the linker has placed everything, this tool computes the CRC-32 of every
byte of the file but three ranges, writes it and the file's length into that entry and
the table's own CRC again, in place. Left out: the optional header's CheckSum and the
certificate table's directory entry (what signing writes into the file) and the table's
own bytes (it cannot hold its own digest; its own CRC covers it). What signing appends
after the file's end is beyond the length recorded. Sealing twice gives the same file.
"""
import struct
import sys
import zlib

TABLE_TYPE = "DIGESTS"
TABLE_ID = 1
FILE_TYPE = b"FILE\0\0\0\0"
HEADER, ENTRY, TRAILER = 16, 24, 4


def fail(message):
    sys.stderr.write(f"seal_digests: {message}\n")
    sys.exit(1)


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        fail("not a PE file")
    coff = pe + 4
    count, opt_size = struct.unpack_from("<H", data, coff + 2)[0], struct.unpack_from(
        "<H", data, coff + 16)[0]
    opt = coff + 20
    plus = struct.unpack_from("<H", data, opt)[0] == 0x20B
    dirs = opt + (112 if plus else 96)
    table = opt + opt_size
    secs = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(count)]
    return opt + 64, dirs, secs


def rva_to_offset(secs, rva):
    for vsize, va, rsize, rptr in secs:
        if va <= rva < va + max(vsize, rsize):
            return rptr + rva - va
    fail(f"RVA 0x{rva:x} in no section")


def table_place(data, dirs, secs):
    """(file offset, size) of the DIGESTS/1 resource's bytes."""
    res_rva = struct.unpack_from("<I", data, dirs + 8 * 2)[0]
    base = rva_to_offset(secs, res_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", data, at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
            if name & 0x80000000:
                s = base + (name & 0x7FFFFFFF)
                n = struct.unpack_from("<H", data, s)[0]
                name = data[s + 2:s + 2 + 2 * n].decode("utf-16-le")
            yield name, base + (target & 0x7FFFFFFF)

    for rtype, t in entries(base):
        if rtype != TABLE_TYPE:
            continue
        for rid, n in entries(t):
            if rid != TABLE_ID:
                continue
            for _lang, leaf in entries(n):
                rva, size = struct.unpack_from("<II", data, leaf)
                return rva_to_offset(secs, rva), size
    fail("no DIGESTS/1 resource")


def file_digest(data, excluded):
    """CRC-32 of data without the (offset, size) ranges in excluded."""
    crc, at = 0, 0
    for start, size in sorted(excluded):
        crc = zlib.crc32(data[at:start], crc)
        at = start + size
    return zlib.crc32(data[at:], crc)


def seal(data):
    checksum_at, dirs, secs = sections(data)
    table_at, table_size = table_place(data, dirs, secs)
    table = data[table_at:table_at + table_size]
    if table[:8] != b"DVDIGST1" or table_size < HEADER + TRAILER:
        fail("the digest table is not there")
    count = struct.unpack_from("<I", table, 8)[0]
    rows = [HEADER + ENTRY * i for i in range(count) if
            table[HEADER + ENTRY * i:HEADER + ENTRY * i + 8] == FILE_TYPE]
    if len(rows) != 1:
        fail(f"{len(rows)} FILE entries in the digest table, expected 1")
    crc = file_digest(data, [(checksum_at, 4), (dirs + 8 * 4, 8), (table_at, table_size)])
    out = bytearray(data)
    entry = table_at + rows[0]
    struct.pack_into("<III", out, entry + 8, 0, len(data), crc)
    end = table_at + table_size - TRAILER
    struct.pack_into("<I", out, end, zlib.crc32(bytes(out[table_at:end])))
    return bytes(out)


def main(argv):
    if len(argv) != 2:
        fail("usage: seal_digests.py INSTALLER.exe")
    with open(argv[1], "rb") as f:
        data = f.read()
    sealed = seal(data)
    if sealed != data:
        with open(argv[1], "wb") as f:
            f.write(sealed)


if __name__ == "__main__":
    main(sys.argv)
