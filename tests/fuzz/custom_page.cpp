// The custom page's checks of a typed directory: the trailing separator of
// both start forms, the illegal-character test, and the back notification's
// window position.
#include <cstring>
#include <string>

#include "engine/install_dir/path_logic.h"
#include "tests/fuzz/fuzz_support.h"
#include "wizard/wizard_logic.h"

namespace {

bool ReferenceIllegal(const std::string& path) {
  std::vector<bool> trail = GbkTrailMap(path);
  // A control character is illegal wherever it stands.
  for (size_t i = 0; i < path.size(); ++i)
    if (!trail[i] && path[i] != 0 && static_cast<unsigned char>(path[i]) < 0x20) return true;
  for (size_t i = 3; i < path.size(); ++i)
    if (!trail[i] && std::strchr("/*:?|<>\"", path[i]) && path[i] != 0) return true;
  return false;
}

// Both start forms remove a final separator; the text keeps every character
// whole (a second byte 0x5C is no separator) and gets no illegal character.
void CheckStartForm(const std::string& text, void (*drop)(PathA&)) {
  PathA dir;
  FUZZ_CHECK(dir.assign(text.c_str()));
  drop(dir);
  const std::string kept(dir.c_str());
  FUZZ_CHECK(text.compare(0, kept.size(), kept) == 0);
  FUZZ_CHECK(kept.size() + 1 >= text.size());
  if (kept.size() < text.size()) {
    FUZZ_CHECK(text.back() == '\\');
    FUZZ_CHECK(!GbkTrailMap(text)[kept.size()]);
  }
  FUZZ_CHECK(HasIllegalPathCharacters(kept.c_str()) == ReferenceIllegal(kept));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  int16_t left = static_cast<int16_t>(in.Byte() | in.Byte() << 8);
  int16_t top = static_cast<int16_t>(in.Byte() | in.Byte() << 8);
  const std::string text = in.Field();

  FUZZ_CHECK(HasIllegalPathCharacters(text.c_str()) == ReferenceIllegal(text));
  CheckStartForm(text, DropTrailingBackslash);
  CheckStartForm(text, DropTrailingBackslashLong);
  // An illegal character in the first three bytes (a drive prefix) is not
  // looked at, one after them always is.
  if (text.size() >= 3) {
    std::string extended = text + "|";
    FUZZ_CHECK(HasIllegalPathCharacters(extended.c_str()) ==
               (ReferenceIllegal(text) || !GbkTrailMap(extended)[text.size()]));
  }

  // The welcome window comes back where the custom page stood, on any
  // monitor: screen coordinates in the 16-bit range round-trip.
  int x = 0, y = 0;
  UnpackWindowPosition(PackWindowPosition(left, top), &x, &y);
  FUZZ_CHECK(x == left);
  FUZZ_CHECK(y == top);
  return 0;
}
