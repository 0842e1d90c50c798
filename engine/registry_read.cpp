#include "engine/registry_read.h"

#include <cstring>

#include "base/text.h"
#include "manifest/manifest.h"

bool UninstallKeyPath(RegistryKeyPath& out, const wchar_t* name) {
  return out.assign(kUninstallKeyPrefix) && out.append(name);
}

bool ProductUninstallKeyPath(RegistryKeyPath& out) {
  PathW displayName;
  // The display name is the release's own text and always fits; were it not,
  // no key of another name is read or written.
  return GbkToWide(kManifest.displayName, displayName) &&
         UninstallKeyPath(out, displayName.c_str());
}

bool ReadKeyString(HKEY key, const wchar_t* name, wchar_t* out, size_t capacity, DWORD maxBytes,
                   ValueTypes types) {
  if (capacity == 0) return false;
  std::memset(out, 0, capacity * sizeof(wchar_t));
  const size_t room = (capacity - 1) * sizeof(wchar_t);
  DWORD size = maxBytes < room ? maxBytes : static_cast<DWORD>(room);
  DWORD type = 0;
  // A value larger than the buffer answers ERROR_MORE_DATA: no answer, never a
  // cut text.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) !=
          ERROR_SUCCESS ||
      (types == ValueTypes::kStrings && type != REG_SZ && type != REG_EXPAND_SZ)) {
    out[0] = 0;
    return false;
  }
  // The stored terminator, if any, is not text; the buffer ends in one of its own.
  size_t n = size / sizeof(wchar_t);
  while (n > 0 && out[n - 1] == 0) --n;
  out[n] = 0;
  return n > 0;
}
