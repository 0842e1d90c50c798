// The header records of an earlier installation's uninstall.dat or
// unins000.dat, and the decisions taken on them.
#include <string>

#include "engine/earlier/header_record.h"
#include "engine/install_dir/path_logic.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string ExpectedRecord(const std::string& file, size_t offset, size_t fieldSize) {
  if (file.size() <= offset) return "";
  std::string field = file.substr(offset, fieldSize);
  return field.substr(0, field.find('\0'));
}

template <size_t N>
void CheckTerminated(const FixedStr<N>& record) {
  FUZZ_CHECK(record.length() < N);
  FUZZ_CHECK(record[record.length()] == 0);
}

void CheckDecisions(const std::wstring& record) {
  const bool usable = !record.empty() && record.find_first_of(L"\\/") == std::wstring::npos;
  FUZZ_CHECK(IsUsableRecord(record.c_str()) == usable);
  FUZZ_CHECK(IsDesktopLinkRecord(record.c_str()) == (usable && record.compare(0, 4, L"Inno") != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file is the input: SplitHeaderRecords gets exactly the bytes read, so
  // a read past them is caught by the address sanitizer.
  const std::string file(reinterpret_cast<const char*>(data), size);
  HeaderRecords records;
  SplitHeaderRecords(reinterpret_cast<const char*>(data), size, records);
  CheckTerminated(records.record1);
  CheckTerminated(records.record2);
  FUZZ_CHECK(std::string(records.record1.c_str()) == ExpectedRecord(file, 0, kHeaderRecord1Size));
  FUZZ_CHECK(std::string(records.record2.c_str()) ==
             ExpectedRecord(file, kHeaderRecord1Size, kHeaderRecord2Size));
  // What lies after the header never matters.
  HeaderRecords headerOnly;
  SplitHeaderRecords(file.data(), size < kHeaderSize ? size : kHeaderSize, headerOnly);
  FUZZ_CHECK(std::string(headerOnly.record1.c_str()) == records.record1.c_str());
  FUZZ_CHECK(std::string(headerOnly.record2.c_str()) == records.record2.c_str());

  // The decisions over the converted text. The records widened byte by byte,
  // and the input read as UTF-16, stand in for the code-page conversion.
  std::wstring widened;
  for (char c : std::string(records.record1.c_str()))
    widened += static_cast<wchar_t>(static_cast<unsigned char>(c));
  CheckDecisions(widened);
  CheckDecisions(Utf16Units(file, 200));
  return 0;
}
