// The sales identifier in the installer's own path.
#include <string>

#include "engine/install_dir/path_logic.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The text after the first "+" of the file-name part (after the last
// separator; a 0x5C second byte of a double-byte character is none) and
// before the last "." of the path, one to 299 bytes.
bool Reference(const std::string& path, std::string* id) {
  std::vector<bool> trail = GbkTrailMap(path);
  size_t nameStart = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] == '\\' && !trail[i]) nameStart = i + 1;
  size_t plus = path.find('+', nameStart);
  size_t dot = path.rfind('.');
  if (plus == std::string::npos || dot == std::string::npos || dot <= plus + 1) return false;
  *id = path.substr(plus + 1, dot - plus - 1);
  return id->size() <= 299;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string path = in.Field(600);
  FixedStr<300> id;
  const bool found = ExtractSalesIdentifier(path.c_str(), id);
  std::string expected;
  const bool expectFound = Reference(path, &expected);
  FUZZ_CHECK(found == expectFound);
  FUZZ_CHECK(std::string(id.c_str()) == (found ? expected : ""));
  FUZZ_CHECK(id.length() <= 299);
  FUZZ_CHECK(!found || !id.empty());
  return 0;
}
