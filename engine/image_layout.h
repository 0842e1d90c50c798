// Where bytes of the installer's mapped image lie in its own file, and whether a
// file opened by name is that image: platform-free decisions over header bytes
// and names.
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

// True when `mapped`, the name the system gives for the file behind the image's
// mapping, is the final path of an open file, in one of the two forms a system
// answers with: the NT form ("\Device\HarddiskVolume2\dir\a.exe", compared with
// `finalNt`) or the DOS device form ("\??\C:\dir\a.exe", compared with `finalDos`
// as "\\?\C:\dir\a.exe"). Letters compare without case, as Windows names do.
// Null or empty names never match.
[[nodiscard]] bool IsSameImageName(const wchar_t* mapped, const wchar_t* finalNt,
                                   const wchar_t* finalDos);
