// Where bytes of the installer's mapped image lie in its own file, and which of the
// file's bytes signing writes: platform-free decisions over header bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// The file offset of the `size` bytes at `rva` of a PE image whose headers (from
// the DOS header at least to the end of the section table) are `headers`. False
// when the range does not lie wholly inside the file bytes of one section (a
// range in the zero fill behind a section's file bytes, in the headers, or a
// table that does not fit `headers`): such bytes cannot be read from the file.
[[nodiscard]] bool ImageRangeFileOffset(const unsigned char* headers, size_t headersSize,
                                        uint32_t rva, uint32_t size, uint32_t& offset);

// The file offsets of the two header fields signing writes into a PE file: the
// optional header's CheckSum (4 bytes) and the certificate table's directory entry
// (8 bytes). False when `headers` does not hold them.
[[nodiscard]] bool SignedFieldOffsets(const unsigned char* headers, size_t headersSize,
                                      uint32_t& checksum, uint32_t& certificateEntry);
