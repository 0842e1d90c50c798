// The installer's table of its own resources' digests, and the digest: platform-free
// decisions over bytes. tools/gen_digests.py writes the table at build time from the
// compiled resources; the installer reads it back from its own file before it
// changes anything (engine/package_check.h).
//
// Layout, little-endian:
//   magic "DVDIGST1" (8 bytes), entry count (4), zero (4)
//   count entries of 24 bytes: resource type (8 bytes of ASCII, zero-padded; a
//     numbered type as "#<number>"), resource id (4), size in bytes (4), CRC-32 of
//     the bytes as stored (4), zero (4)
//   CRC-32 of every byte before it (4)
// One entry is not a resource: type "FILE", id 0, the size of the installer's file as
// linked and the CRC-32 of all its bytes but three ranges: the optional header's
// CheckSum and the certificate table's directory entry (what signing writes into the
// file) and the table's own bytes (tools/seal_digests.py writes it after the link).
#pragma once
#include <cstddef>
#include <cstdint>

// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320): Crc32(0, ...) starts
// a digest, the result of one call continues with the next bytes.
[[nodiscard]] uint32_t Crc32(uint32_t crc, const unsigned char* bytes, size_t size);

constexpr size_t kDigestHeaderSize = 16;
constexpr size_t kDigestEntrySize = 24;
constexpr size_t kDigestTrailerSize = 4;
constexpr size_t kDigestTypeSize = 8;
// More than any installer carries; a count above it is a damaged table.
constexpr uint32_t kDigestMaxEntries = 65536;

struct DigestEntry {
  char type[kDigestTypeSize + 1];  // zero-terminated
  uint32_t id;
  uint32_t size;
  uint32_t crc;
};

enum class DigestTableVerdict {
  kIntact,
  kTooShort,     // shorter than a header and a trailer
  kNotATable,    // the magic or a zero field is wrong
  kSizeMismatch, // the count does not give the table's size
  kDigestWrong,  // the table's own CRC does not match
  kBadEntry,     // an entry's type is empty, not ASCII, or not zero-padded
};

// Judges the table's bytes and gives its entry count; only an intact table's
// entries may be read.
[[nodiscard]] DigestTableVerdict CheckDigestTable(const unsigned char* table, size_t size,
                                                  uint32_t& count);

// Entry `index` of a table CheckDigestTable found intact; false past its count or
// its bytes.
[[nodiscard]] bool ReadDigestEntry(const unsigned char* table, size_t size, uint32_t index,
                                   DigestEntry& entry);

// The whole file's entry ("FILE", id 0).
[[nodiscard]] bool IsFileEntry(const DigestEntry& entry);

// A table entry's type as a resource function takes it: "#5" is the numbered type 5
// (true, number set), any other text a named type (false).
[[nodiscard]] bool NumberedType(const char* type, uint32_t& number);
