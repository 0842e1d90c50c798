#include "engine/install_dir/path_logic.h"

#include <cstring>

const char kFallbackTargetDir[] = "C:\\program files\\drovan";

bool IsGbkTrailByte(const char* text, size_t pos) {
  size_t i = 0;
  while (i < pos) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) return false;
    if (IsGbkLeadByte(c) && text[i + 1] != 0) {
      if (i + 1 == pos) return true;
      i += 2;
    } else {
      i += 1;
    }
  }
  return false;
}

void TrimTrailingBlanks(PathA& dir) {
  size_t n = dir.length();
  while (n > 1 && dir[n - 1] == ' ') dir[--n] = 0;
}

void NormaliseToSlashes(PathA& dir, PathA& copy) {
  char* d = dir.data();
  char* c = copy.data();
  // Walk all 260 bytes, restarting the double-byte state at every zero byte.
  bool trail = false;
  for (size_t i = 0; i < PathA::kCapacity; ++i) {
    unsigned char b = static_cast<unsigned char>(d[i]);
    if (trail) {
      trail = false;
    } else if (b == '\\') {
      d[i] = '/';
    } else if (IsGbkLeadByte(b) && i + 1 < PathA::kCapacity && d[i + 1] != 0) {
      trail = true;
    }
    // "/" (0x2F) is never a trail byte, so the copy differs from dir exactly
    // at the separators.
    c[i] = d[i] == '/' ? '\\' : d[i];
  }
}

void SlashesToBackslashes(PathA& dir) {
  char* d = dir.data();
  for (size_t i = 0; i < PathA::kCapacity; ++i)
    if (d[i] == '/') d[i] = '\\';
}

void DropTrailingBackslash(PathA& dir) {
  size_t n = dir.length();
  if (n == 0 || dir[n - 1] != '\\') return;
  if (n < 2 || !IsGbkTrailByte(dir.c_str(), n - 1)) dir[n - 1] = 0;
}

void DropTrailingBackslashLong(PathA& dir) {
  size_t n = dir.length();
  if (n >= 5 && dir[n - 1] == '\\' && !IsGbkTrailByte(dir.c_str(), n - 1)) dir[n - 1] = 0;
}

int QuestionMarksToSpaces(char* text) {
  if (!text || !*text) return 0;
  int n = 0;
  for (; text[n]; ++n)
    if (text[n] == '?') text[n] = ' ';
  return n;
}

bool JoinPath(PathA& out, const char* a, const char* b) {
  out.clear();
  if (out.append(a) && out.append(b)) return true;
  out.clear();
  return false;
}

namespace {
// Only "\\" counts here (a value ending in "/" gets its "\\" too), and never a
// 0x5C second byte of a double-byte character.
bool EndsWithBackslash(const PathA& text) {
  size_t n = text.length();
  return n > 0 && text[n - 1] == '\\' && !IsGbkTrailByte(text.c_str(), n - 1);
}

void UseFallback(PathA& dir) {
  dir.clear();
  if (!dir.assign(kFallbackTargetDir)) dir.clear();  // a literal of 23 bytes: always fits
}
}  // namespace

void ExpandTargetTemplate(PathA& dir, EnvLookup lookup, void* context, const char* currentDir) {
  SlashesToBackslashes(dir);
  if (dir[0] == '{') {
    const char* text = dir.c_str();
    const char* close = std::strchr(text, '}');
    if (!close) {
      UseFallback(dir);
      return;
    }
    FixedStr<260> name;  // a part of dir's 260 bytes: always fits
    if (!name.assign(text + 1, static_cast<size_t>(close - text - 1))) name.clear();
    // The rest starts after the brace and the one separator that follows it.
    const char* rest = close[1] ? close + 2 : close + 1;
    PathA value;
    EnvLookupResult found = lookup(name.c_str(), value, context);
    PathA result;
    bool ok = found == EnvLookupResult::kOk && result.assign(value) &&
              (EndsWithBackslash(result) || result.append('\\')) && result.append(rest);
    if (ok)
      dir.assign(result);
    else
      UseFallback(dir);
  }
  if (dir[1] != ':') {
    PathA result;
    bool ok = currentDir && result.assign(currentDir) && result.append('\\') &&
              result.append(dir.c_str());
    if (ok)
      dir.assign(result);
    else
      UseFallback(dir);
  }
}

bool ExtractSalesIdentifier(const char* modulePath, FixedStr<300>& id) {
  id.clear();
  if (!modulePath) return false;
  // The file-name part starts after the last separator; the 0x5C second byte
  // of a double-byte character is none.
  const char* name = modulePath;
  for (const char* p = modulePath; *p; ++p) {
    if (IsGbkLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
      ++p;
    } else if (*p == '\\') {
      name = p + 1;
    }
  }
  const char* plus = std::strchr(name, '+');
  const char* dot = std::strrchr(modulePath, '.');
  if (!plus || !dot || dot <= plus + 1) return false;
  return id.assign(plus + 1, static_cast<size_t>(dot - plus - 1));
}

bool IsUsableRecord(const wchar_t* record) {
  if (!record || !*record) return false;
  for (const wchar_t* p = record; *p; ++p)
    if (*p == L'\\' || *p == L'/') return false;
  return true;
}

bool EndsWithSeparator(const char* dir) {
  size_t n = dir ? std::strlen(dir) : 0;
  if (n == 0) return false;
  char c = dir[n - 1];
  if (c == '/') return true;  // "/" is never a second byte
  return c == '\\' && !IsGbkTrailByte(dir, n - 1);
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares the first n bytes of a and b; ASCII letters without case, but never
// a second byte of a double-byte character (0x41-0x5A are valid second bytes).
bool SamePrefixGbk(const char* a, const char* b, size_t n) {
  bool trail = false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x == 0 || y == 0) return x == y;
    bool same = trail ? x == y : (IsSeparator(x) && IsSeparator(y)) || FoldAscii(x) == FoldAscii(y);
    if (!same) return false;
    trail = !trail && IsGbkLeadByte(static_cast<unsigned char>(x));
  }
  return true;
}

// Length without trailing separators (trail-byte aware).
size_t LengthWithoutTrailingSeparators(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && IsSeparator(text[n - 1]) && !(text[n - 1] == '\\' && IsGbkTrailByte(text, n - 1)))
    --n;
  return n;
}

// "CON", "con.txt", "COM1 ", "lpt9.log": names Windows opens as devices.
bool IsDeviceComponent(const char* name, size_t len) {
  size_t base = 0;
  while (base < len && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  char folded[5] = {};  // at most four letters and the terminator
  if (base < 3 || base > 4) return false;
  for (size_t i = 0; i < base; ++i) folded[i] = FoldAscii(name[i]);
  static const char* const kThree[] = {"con", "prn", "aux", "nul"};
  if (base == 3) {
    for (const char* device : kThree)
      if (std::memcmp(folded, device, 3) == 0) return true;
    return false;
  }
  bool numbered = std::memcmp(folded, "com", 3) == 0 || std::memcmp(folded, "lpt", 3) == 0;
  return numbered && folded[3] >= '1' && folded[3] <= '9';
}

}  // namespace

InstallDirVerdict JudgeInstallDir(const char* text, const char* full, const char* windowsDir,
                                  size_t longestRelative) {
  if (!text || !full) return InstallDirVerdict::kEmpty;
  const char* t = text;
  while (*t == ' ' || *t == '\t') ++t;
  if (*t == 0 || *full == 0) return InstallDirVerdict::kEmpty;
  // A bare drive ("C:") names that drive's current directory, which is no
  // choice of the caller's; refused whatever it resolves to.
  if (t[0] != 0 && t[1] == ':' && (t[2] == 0 || LengthWithoutTrailingSeparators(t) == 2))
    return InstallDirVerdict::kDriveRoot;
  size_t fullLen = std::strlen(full);
  size_t n = LengthWithoutTrailingSeparators(full);
  // The directory with its separator must fit 259 bytes: every path in it is
  // built on that form.
  if (fullLen > 259 || n > 258 || n + 1 + longestRelative > 259)
    return InstallDirVerdict::kTooLong;
  // Device paths ("\\.\CON", "\\?\...") are no install directories.
  if (n >= 4 && IsSeparator(full[0]) && IsSeparator(full[1]) && (full[2] == '.' || full[2] == '?') &&
      IsSeparator(full[3]))
    return InstallDirVerdict::kDeviceName;
  size_t firstComponent;
  if (((full[0] | 0x20) >= 'a' && (full[0] | 0x20) <= 'z') && full[1] == ':' && IsSeparator(full[2])) {
    if (n <= 2) return InstallDirVerdict::kDriveRoot;
    firstComponent = 3;
  } else if (IsSeparator(full[0]) && IsSeparator(full[1])) {
    // "\\server\share" is the root of a share: a directory must follow it.
    size_t i = 2, separators = 0;
    while (i < n) {
      if (IsSeparator(full[i]) && !(full[i] == '\\' && IsGbkTrailByte(full, i))) {
        if (++separators == 2) break;
      }
      ++i;
    }
    if (separators < 2 || i + 1 >= n) return InstallDirVerdict::kDriveRoot;
    firstComponent = i + 1;
  } else {
    return InstallDirVerdict::kNotAbsolute;
  }
  // No character a file name cannot hold (a second byte may be 0x7C, "|"), nor
  // a server or share name.
  for (size_t i = full[1] == ':' ? 3 : 2; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(full[i]);
    if (c >= 0x40 && IsGbkTrailByte(full, i)) continue;
    if (c < 0x20 || std::strchr("<>:\"|?*", c)) return InstallDirVerdict::kIllegalCharacter;
  }
  // Every component: not a device name, not "." or "..".
  size_t start = firstComponent;
  for (size_t i = firstComponent; i <= n; ++i) {
    bool end = i == n || (IsSeparator(full[i]) && !(full[i] == '\\' && IsGbkTrailByte(full, i)));
    if (!end) continue;
    size_t len = i - start;
    if (len == 0) return InstallDirVerdict::kNotAbsolute;
    if ((len == 1 && full[start] == '.') || (len == 2 && full[start] == '.' && full[start + 1] == '.'))
      return InstallDirVerdict::kNotAbsolute;
    if (IsDeviceComponent(full + start, len)) return InstallDirVerdict::kDeviceName;
    start = i + 1;
  }
  if (windowsDir && *windowsDir) {
    size_t w = LengthWithoutTrailingSeparators(windowsDir);
    if (w > 0 && n >= w && SamePrefixGbk(full, windowsDir, w) &&
        (n == w || IsSeparator(full[w])))
      return InstallDirVerdict::kWindowsDir;
  }
  return InstallDirVerdict::kAllowed;
}

bool IsPathInside(const wchar_t* path, const wchar_t* dir) {
  if (!path || !dir) return false;
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
  size_t d = 0;
  while (dir[d]) ++d;
  while (d > 0 && sep(dir[d - 1])) --d;
  if (d == 0) return false;  // no directory holds everything
  for (size_t i = 0; i < d; ++i) {
    wchar_t a = path[i], b = dir[i];
    if (a == 0) return false;
    if (!((sep(a) && sep(b)) || fold(a) == fold(b))) return false;
  }
  return path[d] == 0 || sep(path[d]);
}

bool IsSameDir(const wchar_t* a, const wchar_t* b) { return IsPathInside(a, b) && IsPathInside(b, a); }

bool IsDirectlyIn(const wchar_t* path, const wchar_t* dir) {
  if (!path || !dir || !IsPathInside(path, dir) || IsPathInside(dir, path)) return false;
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  size_t d = 0;
  while (dir[d]) ++d;
  while (d > 0 && sep(dir[d - 1])) --d;
  // path[d] is the separator after dir; the name that follows holds none.
  size_t i = d + 1;
  if (!path[i] || sep(path[i])) return false;
  for (; path[i]; ++i)
    if (sep(path[i])) return false;
  return true;
}

bool IsSeparatorW(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t RootLength(const wchar_t* path) {
  if (path[0] && path[1] == L':') return IsSeparatorW(path[2]) ? 3 : 2;
  if (!IsSeparatorW(path[0]) || !IsSeparatorW(path[1])) return 0;
  size_t i = 2, separators = 0;
  for (; path[i]; ++i)
    if (IsSeparatorW(path[i]) && ++separators == 2) break;
  return i;
}

bool IsAsideNameOf(const wchar_t* entry, const wchar_t* name) {
  if (!entry || !name || !*name) return false;
  auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
  size_t i = 0;
  for (; name[i]; ++i)
    if (lower(entry[i]) != lower(name[i])) return false;
  for (size_t k = 0; kAsideSuffix[k]; ++k, ++i)
    if (lower(entry[i]) != kAsideSuffix[k]) return false;
  size_t digits = 0;
  for (; entry[i] >= L'0' && entry[i] <= L'9'; ++i) ++digits;
  return entry[i] == 0 && digits >= 1 && digits <= 5;
}
