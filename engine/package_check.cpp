#include "engine/package_check.h"

#include <atomic>
#include <cstdio>

#include "engine/digest_table.h"
#include "engine/image_source.h"
#include "engine/install_log.h"
#include "manifest/manifest.h"

namespace {

constexpr wchar_t kTableType[] = L"DIGESTS";
constexpr WORD kTableId = 1;
constexpr DWORD kNameCapacity = 1024;
// The table of an installer with tens of thousands of files still fits.
constexpr DWORD kTableCapacity = 4u << 20;

// The bytes are read through a buffer of their own; the whole check's is large enough
// that a read costs nothing next to the digest, one resource's (the reporter) small.
constexpr DWORD kWholeBuffer = 512u << 10;
constexpr DWORD kOneBuffer = 64u << 10;
unsigned char wholeBuffer[kWholeBuffer];
unsigned char oneBuffer[kOneBuffer];
SRWLOCK oneLock = SRWLOCK_INIT;

SRWLOCK checkLock = SRWLOCK_INIT;
std::atomic<bool> verdictKnown{false};
PackageVerdict verdict;  // written once, under checkLock, before verdictKnown (release)

std::atomic<bool> damageLogged{false};

struct Reader {
  HANDLE file;
  unsigned char* buffer;
  DWORD capacity;
};

void SetDamaged(PackageVerdict& v, PackageState state, const char* what, DWORD error = 0) {
  v.state = state;
  v.error = error;
  if (!v.resource.assign(what)) v.resource.clear();
}

// The installer's own file, held as the running image; INVALID_HANDLE_VALUE (and the
// error) when it cannot be opened as that.
HANDLE OpenOwnFile(DWORD& error) {
  wchar_t path[kNameCapacity] = L"";  // API out-buffer
  DWORD n = GetModuleFileNameW(nullptr, path, kNameCapacity);
  if (n == 0 || n >= kNameCapacity) {
    error = n == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE file = OpenRunningImageFile(path);
  if (file == INVALID_HANDLE_VALUE) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_FILE_NOT_FOUND;
  return file;
}

// Reads `size` bytes at `offset` of the file through the reader's buffer, each once,
// and folds them into crc (or copies them to `copy`). False with the error on a
// failed or short read.
bool ReadBytes(const Reader& reader, uint32_t offset, DWORD size, uint32_t& crc,
               unsigned char* copy, DWORD& error) {
  DWORD done = 0;
  while (done < size) {
    const DWORD chunk = size - done < reader.capacity ? size - done : reader.capacity;
    OVERLAPPED at = {};
    at.Offset = offset + done;  // offset + size fits 32 bits (ImageRangeFileOffset)
    DWORD got = 0;
    if (!ReadFile(reader.file, reader.buffer, chunk, &got, &at)) {
      error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
      return false;
    }
    if (got != chunk) {
      error = ERROR_HANDLE_EOF;
      return false;
    }
    crc = Crc32(crc, reader.buffer, chunk);
    if (copy) CopyMemory(copy + done, reader.buffer, chunk);
    done += chunk;
  }
  return true;
}

// A resource's bytes in the mapped image (only their place is used) and their size.
bool FindBytes(const wchar_t* type, WORD id, const void*& bytes, DWORD& size) {
  bytes = nullptr;
  size = 0;
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!found) return false;
  size = SizeofResource(nullptr, found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  bytes = loaded ? LockResource(loaded) : nullptr;
  return bytes != nullptr;
}

// The table, read from the file into `table` (VirtualAlloc'd, freed by the caller).
PackageState ReadTable(const Reader& reader, unsigned char*& table, DWORD& size, DWORD& error) {
  table = nullptr;
  const void* bytes = nullptr;
  uint32_t offset = 0;
  if (!FindBytes(kTableType, kTableId, bytes, size) || size > kTableCapacity ||
      !ImageFileOffset(bytes, size, offset))
    return PackageState::kDamaged;
  table = static_cast<unsigned char*>(VirtualAlloc(nullptr, size ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!table) {
    error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    return PackageState::kReadError;
  }
  uint32_t ignored = 0;
  if (!ReadBytes(reader, offset, size, ignored, table, error)) return PackageState::kReadError;
  uint32_t count = 0;
  return CheckDigestTable(table, size, count) == DigestTableVerdict::kIntact ? PackageState::kIntact
                                                                              : PackageState::kDamaged;
}

// How install.log names a resource: its type and id, and a payload file's path.
void NameResource(const DigestEntry& e, FixedStr<128>& name) {
  char text[128] = "";  // formatted below, bounded
  std::snprintf(text, sizeof text, "%s %lu", e.type, static_cast<unsigned long>(e.id));
  if (!name.assign(text)) name.clear();
  ListView payload = View(kManifest.payloadList);
  if (e.type[0] == 'I' && e.type[1] == 'D' && e.type[2] == 'V' && e.type[3] == 0 &&
      e.id >= kPayloadFirstId && e.id - kPayloadFirstId < static_cast<uint32_t>(payload.count)) {
    // A path that does not fit is left out: the id alone still names the resource.
    FixedStr<128> withPath;
    if (withPath.assign(name) && withPath.append(" (") &&
        withPath.append(payload.records[e.id - kPayloadFirstId]) && withPath.append(')') &&
        !name.assign(withPath))
      name.clear();
  }
}

// One table entry against the resource it names.
PackageState CheckEntry(const Reader& reader, const DigestEntry& e, DWORD& error) {
  uint32_t number = 0;
  wchar_t named[kDigestTypeSize + 1] = L"";
  const wchar_t* type = named;
  if (NumberedType(e.type, number)) {
    type = MAKEINTRESOURCEW(number);
  } else {
    for (size_t i = 0; i <= kDigestTypeSize; ++i) named[i] = static_cast<wchar_t>(e.type[i]);
  }
  if (e.id > 0xFFFF) return PackageState::kDamaged;
  const void* bytes = nullptr;
  DWORD size = 0;
  uint32_t offset = 0;
  if (!FindBytes(type, static_cast<WORD>(e.id), bytes, size) || size != e.size)
    return PackageState::kDamaged;
  if (size != 0 && !ImageFileOffset(bytes, size, offset)) return PackageState::kDamaged;
  uint32_t crc = 0;
  if (!ReadBytes(reader, offset, size, crc, nullptr, error)) return PackageState::kReadError;
  return crc == e.crc ? PackageState::kIntact : PackageState::kDamaged;
}

// The table's entries (all, or the one of `type`/`id`) against their resources; the
// first that differs is the verdict.
void Check(unsigned char* buffer, DWORD capacity, const wchar_t* onlyType, WORD onlyId,
           PackageVerdict& out) {
  out.state = PackageState::kIntact;
  out.resource.clear();
  out.error = 0;
  DWORD error = 0;
  Reader reader = {OpenOwnFile(error), buffer, capacity};
  if (reader.file == INVALID_HANDLE_VALUE) {
    SetDamaged(out, PackageState::kReadError, "installer file", error);
    return;
  }
  unsigned char* table = nullptr;
  DWORD size = 0;
  PackageState tableState = ReadTable(reader, table, size, error);
  if (tableState != PackageState::kIntact) {
    SetDamaged(out, tableState, "digest table", error);
  } else {
    uint32_t count = 0;
    bool found = onlyType == nullptr;
    if (CheckDigestTable(table, size, count) != DigestTableVerdict::kIntact) count = 0;
    for (uint32_t i = 0; i < count; ++i) {
      DigestEntry e;
      if (!ReadDigestEntry(table, size, i, e)) break;
      if (onlyType) {
        bool same = e.id == onlyId && !IS_INTRESOURCE(onlyType);
        for (size_t k = 0; same && k <= kDigestTypeSize; ++k) {
          same = static_cast<wchar_t>(e.type[k]) == onlyType[k];
          if (e.type[k] == 0) break;
        }
        if (!same) continue;
        found = true;
      }
      PackageState state = CheckEntry(reader, e, error);
      if (state != PackageState::kIntact) {
        FixedStr<128> name;
        NameResource(e, name);
        SetDamaged(out, state, name.c_str(), error);
        break;
      }
      if (onlyType) break;
    }
    // A resource the table does not list was never checked: it is not used.
    if (!found) SetDamaged(out, PackageState::kDamaged, "digest table");
  }
  if (table) VirtualFree(table, 0, MEM_RELEASE);
  CloseHandle(reader.file);
}

void RunCheckOnce() {
  AcquireSRWLockExclusive(&checkLock);
  if (!verdictKnown.load(std::memory_order_relaxed)) {
    JudgePackage(verdict);
    verdictKnown.store(true, std::memory_order_release);
  }
  ReleaseSRWLockExclusive(&checkLock);
}

}  // namespace

void CheckWholePackage(PackageVerdict& out) { Check(wholeBuffer, kWholeBuffer, nullptr, 0, out); }

DWORD WINAPI PackageCheckThread(LPVOID) {
  RunCheckOnce();
  return 0;
}

bool IsPackageVerdictKnown() { return verdictKnown.load(std::memory_order_acquire); }

const PackageVerdict& AwaitPackageVerdict() {
  // Whoever comes first checks; the others wait on the lock for its verdict.
  if (!verdictKnown.load(std::memory_order_acquire)) RunCheckOnce();
  return verdict;
}

PackageVerdict CheckPackageResource(const wchar_t* type, WORD id) {
  PackageVerdict out = {};
  AcquireSRWLockExclusive(&oneLock);
  Check(oneBuffer, kOneBuffer, type, id, out);
  ReleaseSRWLockExclusive(&oneLock);
  return out;
}

void LogPackageDamage(const PackageVerdict& v) {
  if (v.state == PackageState::kIntact || damageLogged.exchange(true)) return;
  InstallLog log(InstallLog::kStartAfresh);
  if (v.state == PackageState::kReadError)
    log.Write(LogLine::kPackageReadError, v.resource.c_str(), static_cast<long>(v.error));
  else
    log.Write(LogLine::kPackageDamaged, v.resource.c_str());
}
