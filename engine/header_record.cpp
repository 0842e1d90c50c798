/*
 * Cuts two adjoining fixed-size records out of raw header bytes, each ending at its first zero
 * byte, and tells whether the first is a usable record that does not begin with "Inno".
 */
#include "engine/header_record.h"

#include <cwchar>

#include "engine/path_logic.h"

namespace {
template <size_t N>
void TakeField(const char* bytes, size_t size, size_t offset, size_t fieldSize,
               FixedStr<N>& out) {
  static_assert(N > 0, "room for the terminator");
  out.clear();
  if (!bytes || size <= offset) return;
  // The check above keeps size - offset from wrapping; bytes that end inside a field give a
  // shorter text.
  size_t available = size - offset < fieldSize ? size - offset : fieldSize;
  size_t n = 0;
  while (n < available && bytes[offset + n]) ++n;
  if (!out.assign(bytes + offset, n)) out.clear();  // n <= fieldSize < N: always fits
}
}  // namespace

void SplitHeaderRecords(const char* bytes, size_t size, HeaderRecords& records) {
  TakeField(bytes, size, 0, kHeaderRecord1Size, records.record1);
  TakeField(bytes, size, kHeaderRecord1Size, kHeaderRecord2Size, records.record2);
}

bool IsDesktopLinkRecord(const wchar_t* record1) {
  return IsUsableRecord(record1) && std::wcsncmp(record1, L"Inno", 4) != 0;
}
