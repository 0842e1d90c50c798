#include "engine/earlier/header_record.h"

#include <cstring>
#include <cwchar>

#include "engine/install_dir/path_logic.h"

namespace {
template <size_t N>
void TakeField(const char* bytes, size_t size, size_t offset, size_t fieldSize,
               FixedStr<N>& out) {
  static_assert(N > 0, "room for the terminator");
  out.clear();
  // Also keeps the subtraction below from wrapping. With 100 bytes, record 2 starts at 64 and gets
  // the remaining 36.
  if (!bytes || size <= offset) return;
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

namespace {
// The field holds text and nothing but zero bytes after it.
bool FieldIs(const char* field, size_t fieldSize, const char* text) {
  size_t n = std::strlen(text);
  // Text must leave room for one zero byte, so a 64-byte field matches at most 63 characters.
  // Empty text never matches, not even an all-zero field.
  if (n == 0 || n >= fieldSize || std::memcmp(field, text, n) != 0) return false;
  for (size_t i = n; i < fieldSize; ++i)
    if (field[i] != 0) return false;
  return true;
}
}  // namespace

bool IsProductInnoLog(const char* header, size_t size, const char* displayName) {
  static const char kInnoId[] = "Inno Setup Uninstall Log";
  if (!header || !displayName || size < kHeaderSize ||
      std::memcmp(header, kInnoId, sizeof(kInnoId) - 1) != 0)
    return false;
  return FieldIs(header + kHeaderRecord1Size, kHeaderRecord2Size, displayName);
}

bool IsOwnUninstallData(const char* header, size_t size, const char* linkName,
                        const char* displayName) {
  // The size test comes first so that the subtraction cannot wrap. Sizes 192, 320 and 448 pass;
  // 300 leaves 108 over and fails.
  if (!header || !linkName || !displayName || size < kHeaderSize ||
      (size - kHeaderSize) % kHeaderRecord2Size != 0)
    return false;
  return FieldIs(header, kHeaderRecord1Size, linkName) &&
         FieldIs(header + kHeaderRecord1Size, kHeaderRecord2Size, displayName);
}
