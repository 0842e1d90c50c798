/*
 * Both functions follow the offset at 0x3C to the PE signature and read little-endian fields byte
 * by byte. Positions are summed in 64 bits and checked against headersSize before use, so large
 * 32-bit fields cannot wrap past a check. Outputs are zeroed first and stay zero on failure.
 */
#include "engine/image_layout.h"

namespace {

uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kSectionSize = 40;

}  // namespace

bool ImageRangeFileOffset(const unsigned char* headers, size_t headersSize, uint32_t rva,
                          uint32_t size, uint32_t& offset) {
  offset = 0;
  if (!headers || headersSize < 0x40 || headers[0] != 'M' || headers[1] != 'Z') return false;
  const uint64_t pe = Le32(headers + 0x3C);
  if (pe + 4 + kCoffHeaderSize > headersSize) return false;
  const unsigned char* sig = headers + pe;
  if (sig[0] != 'P' || sig[1] != 'E' || sig[2] != 0 || sig[3] != 0) return false;
  const unsigned char* coff = sig + 4;
  const uint64_t count = Le16(coff + 2);
  // The optional header's size comes from the COFF header, since it varies.
  const uint64_t table = pe + 4 + kCoffHeaderSize + Le16(coff + 16);
  if (table + count * kSectionSize > headersSize) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* s = headers + table + i * kSectionSize;
    const uint64_t virtualSize = Le32(s + 8), address = Le32(s + 12);
    const uint64_t rawSize = Le32(s + 16), rawPointer = Le32(s + 20);
    // Skipping sections that start above rva keeps the unsigned subtraction below from wrapping.
    if (rva < address) continue;
    const uint64_t into = rva - address;
    // Only bytes that are both mapped (within the virtual size, where one is
    // given) and stored in the file (within the raw size) are the same in both.
    const uint64_t inFile = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
    // An empty range may sit exactly at the end: with inFile 0x200, into 0x200 passes only for
    // size 0.
    if (into >= inFile && !(into == inFile && size == 0)) continue;
    // A range that starts here but runs past the stored bytes fails at once; later sections are
    // not tried.
    if (into + size > inFile || rawPointer + into + size > UINT32_MAX) return false;
    // For example, rva 0x1010 in a section at 0x1000 stored at 0x400 gives 0x410.
    offset = static_cast<uint32_t>(rawPointer + into);
    return true;
  }
  return false;
}

bool SignedFieldOffsets(const unsigned char* headers, size_t headersSize, uint32_t& checksum,
                        uint32_t& certificateEntry) {
  checksum = certificateEntry = 0;
  if (!headers || headersSize < 0x40 || headers[0] != 'M' || headers[1] != 'Z') return false;
  const uint64_t pe = Le32(headers + 0x3C);
  const uint64_t opt = pe + 4 + kCoffHeaderSize;
  // The bound is tested first because it also covers the signature bytes.
  if (opt + 2 > headersSize || headers[pe] != 'P' || headers[pe + 1] != 'E' || headers[pe + 2] ||
      headers[pe + 3])
    return false;
  const uint32_t magic = Le16(headers + opt);
  if (magic != 0x10B && magic != 0x20B) return false;
  // The data directories follow the optional header's fixed part; the certificate
  // table is the fifth.
  const uint64_t directories = opt + (magic == 0x20B ? 112 : 96);
  // Four 8-byte entries are skipped, giving opt + 128 for PE32 and opt + 144 for PE32+.
  const uint64_t entry = directories + 8 * 4;
  // The directory count sits just before the directories; below five, these bytes are not a
  // certificate entry.
  if (entry + 8 > headersSize || Le32(headers + directories - 4) < 5) return false;
  // CheckSum is at 64 in both formats.
  checksum = static_cast<uint32_t>(opt + 64);
  certificateEntry = static_cast<uint32_t>(entry);
  return true;
}
