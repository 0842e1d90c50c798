// The install-directory predicate and the "lies in the install directory" test
// of the previous-install cleanup.
#include <string>

#include "engine/install_dir/path_logic.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

void CheckVerdict(const std::string& text, const std::string& full, const std::string& windows) {
  const InstallDirVerdict verdict = JudgeInstallDir(text.c_str(), full.c_str(), windows.c_str());
  if (verdict != InstallDirVerdict::kAllowed) return;
  // What is allowed fits, is a drive or share path below its root, holds no
  // character a file name cannot hold, and lies outside the Windows directory.
  FUZZ_CHECK(full.size() <= 259);
  std::vector<bool> trail = GbkTrailMap(full);
  size_t n = full.size();
  while (n > 0 && IsSep(full[n - 1]) && !trail[n - 1]) --n;
  const bool drive = n >= 2 && full[1] == ':';
  FUZZ_CHECK(drive || (IsSep(full[0]) && IsSep(full[1])));
  if (drive) FUZZ_CHECK(n > 3);
  for (size_t i = drive ? 3 : 2; i < n; ++i)
    if (!trail[i]) FUZZ_CHECK(std::string("<>:\"|?*").find(full[i]) == std::string::npos);
  std::vector<bool> wtrail = GbkTrailMap(windows);
  size_t w = windows.size();
  while (w > 0 && IsSep(windows[w - 1]) && !wtrail[w - 1]) --w;
  if (w > 0 && n >= w && (n == w || (IsSep(full[w]) && !trail[w]))) {
    bool same = true;
    for (size_t i = 0; i < w && same; ++i)
      same = (trail[i] || wtrail[i]) ? full[i] == windows[i]
                                     : (IsSep(full[i]) && IsSep(windows[i])) ||
                                           Fold(full[i]) == Fold(windows[i]);
    FUZZ_CHECK(!same);
  }
  // A text of blanks only is never allowed.
  FUZZ_CHECK(text.find_first_not_of(" \t") != std::string::npos);
}

void CheckInside(const std::wstring& path, const std::wstring& dir) {
  const bool inside = IsPathInside(path.c_str(), dir.c_str());
  size_t d = dir.size();
  while (d > 0 && (dir[d - 1] == L'\\' || dir[d - 1] == L'/')) --d;
  if (inside) {
    // Inside means: the directory's text (separators and ASCII case aside) and
    // then nothing or a separator.
    FUZZ_CHECK(d > 0 && path.size() >= d);
    FUZZ_CHECK(path.size() == d || path[d] == L'\\' || path[d] == L'/');
  }
  // Every directory holds itself.
  if (d > 0) FUZZ_CHECK(IsPathInside(dir.c_str(), dir.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string text = in.Field(300);
  const std::string full = in.Field(300);
  const std::string windows = in.Field(100);
  CheckVerdict(text, full, windows);
  const std::wstring path = Utf16Units(in.Field(600), 300);
  const std::wstring dir = Utf16Units(in.Rest(), 300);
  CheckInside(path, dir);
  return 0;
}
