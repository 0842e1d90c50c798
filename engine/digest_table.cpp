#include "engine/digest_table.h"

namespace {

// Slicing by sixteen: sixteen independent table lookups per sixteen bytes, in 32-bit
// arithmetic only, so the shipping 32-bit build digests as fast as the 64-bit one.
struct CrcTables {
  uint32_t t[16][256];
};

constexpr CrcTables MakeTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables.t[0][i] = c;
  }
  // t[s][i] is the CRC register after byte i and s zero bytes. Row 0 must be complete first, since
  // each step may look up any of its entries.
  for (uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 16; ++s)
      tables.t[s][i] = (tables.t[s - 1][i] >> 8) ^ tables.t[0][tables.t[s - 1][i] & 0xFF];
  return tables;
}

constexpr CrcTables kTables = MakeTables();

uint32_t Le32(const unsigned char* p) {
  // Assembled bytewise, so p needs no alignment. The casts keep a high top byte from shifting into
  // an int's sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr unsigned char kMagic[8] = {'D', 'V', 'D', 'I', 'G', 'S', 'T', '1'};

// Eight characters without a zero are valid; after a shorter text every byte must be zero, so
// "AB", 0, "C" fails.
bool EntryTypeValid(const unsigned char* type) {
  if (type[0] == 0) return false;
  size_t n = 0;
  while (n < kDigestTypeSize && type[n] != 0) {
    if (type[n] < 0x21 || type[n] > 0x7E) return false;
    ++n;
  }
  for (size_t i = n; i < kDigestTypeSize; ++i)
    if (type[i] != 0) return false;
  return true;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const unsigned char* p, size_t n) {
  const auto& t = kTables.t;
  // Inverting here undoes the inversion at the return, which lets a later call continue an earlier
  // result.
  crc = ~crc;
  while (n >= 16) {
    const uint32_t a = crc ^ Le32(p), b = Le32(p + 4), c = Le32(p + 8), d = Le32(p + 12);
    // The first byte has fifteen more behind it in the block, hence t[15]; the last has none,
    // hence t[0].
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    n -= 16;
  }
  while (n-- > 0) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
  return ~crc;
}

DigestTableVerdict CheckDigestTable(const unsigned char* table, size_t size, uint32_t& count) {
  count = 0;
  if (!table || size < kDigestHeaderSize + kDigestTrailerSize) return DigestTableVerdict::kTooShort;
  for (size_t i = 0; i < sizeof kMagic; ++i)
    if (table[i] != kMagic[i]) return DigestTableVerdict::kNotATable;
  if (Le32(table + 12) != 0) return DigestTableVerdict::kNotATable;
  const uint32_t n = Le32(table + 8);
  // Two entries need exactly 16 + 2 * 24 + 4 = 68 bytes.
  if (n > kDigestMaxEntries ||
      static_cast<uint64_t>(n) * kDigestEntrySize + kDigestHeaderSize + kDigestTrailerSize != size)
    return DigestTableVerdict::kSizeMismatch;
  const size_t body = size - kDigestTrailerSize;
  if (Crc32(0, table, body) != Le32(table + body)) return DigestTableVerdict::kDigestWrong;
  for (uint32_t i = 0; i < n; ++i) {
    const unsigned char* e = table + kDigestHeaderSize + static_cast<size_t>(i) * kDigestEntrySize;
    if (!EntryTypeValid(e) || Le32(e + 20) != 0) return DigestTableVerdict::kBadEntry;
  }
  count = n;
  return DigestTableVerdict::kIntact;
}

bool ReadDigestEntry(const unsigned char* table, size_t size, uint32_t index, DigestEntry& entry) {
  entry = DigestEntry{};
  // The caller judged the table; only the bounds are checked again here.
  if (!table || size < kDigestHeaderSize + kDigestTrailerSize) return false;
  const uint32_t count = Le32(table + 8);
  // In 64 bits, index + 1 cannot wrap to zero.
  const uint64_t end = kDigestHeaderSize + (static_cast<uint64_t>(index) + 1) * kDigestEntrySize;
  if (index >= count || end > size - kDigestTrailerSize) return false;
  const unsigned char* e =
      table + kDigestHeaderSize + static_cast<size_t>(index) * kDigestEntrySize;
  for (size_t i = 0; i < kDigestTypeSize; ++i) entry.type[i] = static_cast<char>(e[i]);
  entry.type[kDigestTypeSize] = 0;
  entry.id = Le32(e + 8);
  entry.size = Le32(e + 12);
  entry.crc = Le32(e + 16);
  return true;
}

bool NumberedType(const char* type, uint32_t& number) {
  number = 0;
  if (!type || type[0] != '#' || type[1] == 0) return false;
  uint32_t value = 0;
  for (const char* p = type + 1; *p; ++p) {
    // Testing value before it grows keeps it below 655360, so it cannot overflow. "#65536" passes
    // here and fails after the loop.
    if (*p < '0' || *p > '9' || value > 0xFFFF) return false;
    value = value * 10 + static_cast<uint32_t>(*p - '0');
  }
  if (value > 0xFFFF) return false;
  number = value;
  return true;
}

bool IsFileEntry(const DigestEntry& entry) {
  return entry.id == 0 && entry.type[0] == 'F' && entry.type[1] == 'I' && entry.type[2] == 'L' &&
         entry.type[3] == 'E' && entry.type[4] == 0;
}
