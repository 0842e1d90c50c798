"""A small reader of PE files (Python 3 standard library only): headers, sections,
the resource tree and the certificate table, enough to say where two builds differ
and what signing changed."""

import struct


class PE:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        coff = self.pe + 4
        self.machine, nsec, self.timestamp = struct.unpack_from("<HHI", data, coff)
        # The COFF symbol table, which a stripped image does not carry; its string
        # table right after it holds the section names longer than 8 bytes ("/4").
        self.symbol_table, self.symbol_count = struct.unpack_from("<II", data, coff + 8)
        opt_size = struct.unpack_from("<H", data, coff + 16)[0]
        self.opt = coff + 20
        magic = struct.unpack_from("<H", data, self.opt)[0]
        self.pe32plus = magic == 0x20B
        self.checksum_at = self.opt + 64
        dirs = self.opt + (112 if self.pe32plus else 96)
        ndirs = struct.unpack_from("<I", data, dirs - 4)[0]
        self.dirs_at = dirs
        self.dirs = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(ndirs)]
        self.sections = []
        at = self.opt + opt_size
        for i in range(nsec):
            name, vsize, va, rsize, rptr = struct.unpack_from("<8sIIII", data, at + 40 * i)
            self.sections.append((self._section_name(name), va, vsize, rptr, rsize))
        self.headers_end = at + 40 * nsec

    def _section_name(self, raw):
        name = raw.rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and name[1:].isdigit() and self.symbol_table:
            at = self.symbol_table + 18 * self.symbol_count + int(name[1:])
            end = self.data.find(b"\0", at)
            if at < len(self.data) and end > at:
                return self.data[at:end].decode("latin-1")
        return name

    def debug_sections(self):
        """Sections of debug information (DWARF: .debug_info, .debug_line, ...)."""
        return [s[0] for s in self.sections if s[0].startswith((".debug", "/"))]

    # --- where an offset lies ------------------------------------------------------

    def where(self, off):
        fields = [(self.pe + 8, 4, "COFF header TimeDateStamp"),
                  (self.checksum_at, 4, "optional header CheckSum"),
                  (self.dirs_at + 8 * 4, 8, "certificate table entry"),
                  (self.dirs_at + 8 * 6, 8, "debug directory entry")]
        for start, n, label in fields:
            if start <= off < start + n:
                return label
        if off < self.headers_end:
            return "PE headers"
        for name, va, vsize, rptr, rsize in self.sections:
            if rptr <= off < rptr + rsize:
                rva = va + off - rptr
                res_va, res_size = self.dirs[2] if len(self.dirs) > 2 else (0, 0)
                if res_va <= rva < res_va + res_size:
                    return f"section {name} (resources) at RVA 0x{rva:x}"
                return f"section {name} at RVA 0x{rva:x}"
        cert = self.certificate_table()
        if cert and cert[0] <= off < cert[0] + cert[1]:
            return "certificate table"
        return "after the last section"

    def rva_to_offset(self, rva):
        for _, va, vsize, rptr, rsize in self.sections:
            if va <= rva < va + max(vsize, rsize):
                return rptr + rva - va
        raise ValueError(f"RVA 0x{rva:x} in no section")

    # --- the certificate table (its entry holds a file offset, not an RVA) --------

    def certificate_table(self):
        if len(self.dirs) <= 4 or not self.dirs[4][0]:
            return None
        return self.dirs[4]

    def unsigned_view(self):
        """The bytes as they were before signing: without the certificate table, with
        its directory entry and the checksum zeroed (the two fields signing sets)."""
        b = bytearray(self.data)
        cert = self.certificate_table()
        if cert:
            del b[cert[0]:cert[0] + cert[1]]
        b[self.dirs_at + 32:self.dirs_at + 40] = bytes(8)
        b[self.checksum_at:self.checksum_at + 4] = bytes(4)
        return bytes(b)

    # --- resources -------------------------------------------------------------------

    def resources(self):
        """{(type, name, language): bytes}; type and name are ints or strings."""
        return {k: self.data[off:off + n] for k, (off, n) in self.resource_places().items()}

    def resource_places(self):
        """{(type, name, language): (file offset, size)} of the resource data."""
        if len(self.dirs) <= 2 or not self.dirs[2][0]:
            return {}
        base = self.rva_to_offset(self.dirs[2][0])
        out = {}

        def entries(at):
            named, ids = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                if name & 0x80000000:
                    s = base + (name & 0x7FFFFFFF)
                    n = struct.unpack_from("<H", self.data, s)[0]
                    key = self.data[s + 2:s + 2 + 2 * n].decode("utf-16-le")
                else:
                    key = name
                yield key, target

        for rtype, t in entries(base):
            for rname, n in entries(base + (t & 0x7FFFFFFF)):
                for lang, leaf in entries(base + (n & 0x7FFFFFFF)):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    out[(rtype, rname, lang)] = (self.rva_to_offset(rva), size)
        return out


def first_differences(a, b, limit=8):
    """[(offset, length, where in a)] of the first differing byte runs of two files."""
    pa = PE(a)
    out, n, chunk = [], min(len(a), len(b)), 65536
    for start in range(0, n, chunk):
        if a[start:start + chunk] == b[start:start + chunk]:
            continue
        i, end = start, min(start + chunk, n)
        while i < end and len(out) < limit:
            if a[i] != b[i]:
                j = i
                while j < end and a[j] != b[j]:
                    j += 1
                out.append((i, j - i, pa.where(i)))
                i = j
            else:
                i += 1
        if len(out) >= limit:
            return out
    if len(a) != len(b):
        out.append((n, abs(len(a) - len(b)), f"length {len(a)} against {len(b)}"))
    return out
