/*
 * Rewrites and inspects install paths held as GBK bytes, where the second byte of a character can
 * be 0x5C, the same value as a backslash. Code that must tell the two apart scans from the start
 * of the text or asks IsGbkTrailByte. ExpandTargetTemplate builds on these helpers to turn a
 * template into a path with a drive, and falls back to a fixed directory when a step fails.
 */
#include "engine/path_logic.h"

#include <cstring>

const char kFallbackTargetDir[] = "C:\\program files\\drovan";

bool IsGbkTrailByte(const char* text, size_t pos) {
  size_t i = 0;
  // A byte's role depends on those before it, so the scan starts at 0: for the bytes 0x81 0x5C and
  // pos 1, the lead byte at 0 makes the answer true.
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

bool EndsWithSeparator(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  return n > 0 && text[n - 1] == '\\' && !IsGbkTrailByte(text, n - 1);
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
      // Only a 0x5C outside a character is rewritten: 0x81 0x5C 0x5C becomes 0x81 0x5C 0x2F in dir
      // and stays as it was in copy.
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
  // From five bytes on, "C:\a\" loses its separator, while the root "C:\" keeps it.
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

void ExpandTargetTemplate(PathA& dir, EnvLookup lookup, void* context, const char* currentDir) {
  SlashesToBackslashes(dir);
  if (dir[0] == '{') {
    const char* text = dir.c_str();
    const char* close = std::strchr(text, '}');
    if (!close) {
      dir.assign(kFallbackTargetDir);
      return;
    }
    FixedStr<260> name;
    name.assign(text + 1, static_cast<size_t>(close - text - 1));
    // The rest starts after the brace and the one separator that follows it.
    const char* rest = close[1] ? close + 2 : close + 1;
    PathA value;
    EnvLookupResult found = lookup(name.c_str(), value, context);
    PathA result;
    bool ok = found == EnvLookupResult::kOk && result.assign(value) &&
              (EndsWithSeparator(result.c_str()) || result.append('\\')) && result.append(rest);
    // rest points into dir, so result has to be complete before dir is cleared. "{X}\app" with the
    // value "D:\Apps" gives "D:\Apps\app".
    dir.clear();
    dir.assign(ok ? result.c_str() : kFallbackTargetDir);
  }
  // The fallback has its colon at index 1, so it passes through here unchanged.
  if (dir[1] != ':') {
    PathA result;
    bool ok = currentDir && result.assign(currentDir) && result.append('\\') &&
              result.append(dir.c_str());
    dir.clear();
    dir.assign(ok ? result.c_str() : kFallbackTargetDir);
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
  // The dot is searched for in the whole path, so one in a folder name lies before the plus and is
  // refused. "setup+x12.exe" gives "x12"; "setup+.exe" gives nothing.
  if (!plus || !dot || dot <= plus + 1) return false;
  return id.assign(plus + 1, static_cast<size_t>(dot - plus - 1));
}

bool IsUsableRecord(const wchar_t* record) {
  if (!record || !*record) return false;
  for (const wchar_t* p = record; *p; ++p)
    if (*p == L'\\' || *p == L'/') return false;
  return true;
}
