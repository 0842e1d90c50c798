#include "engine/package_check.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/digest_table.h"
#include "engine/file_calls.h"
#include "engine/image_layout.h"
#include "engine/image_source.h"
#include "engine/install_log.h"
#include "manifest/manifest.h"

namespace {

constexpr wchar_t kTableType[] = L"DIGESTS";
constexpr WORD kTableId = 1;
constexpr DWORD kNameCapacity = 1024;
// The first page of a loaded image holds its headers and section table.
constexpr size_t kHeaderPage = 4096;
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
std::atomic<bool> stopRequested{false};  // the run is ending: no further read

// The installer's own file and the buffer its bytes are read through. The buffer holds
// the last chunk read (file bytes start .. start + length): resources stored one after
// another are read a chunk at a time, not one call each (under Wine a read call costs
// as much as copying 100 KB; the many small files of a large payload would spend more
// time in calls than in the digest). Without a file (INVALID_HANDLE_VALUE: the file at
// the module's name could not be proven to be the running image) the bytes are taken
// from the mapped image itself, which the system loaded from that image's file.
struct Reader {
  HANDLE file;
  unsigned char* buffer;
  DWORD capacity;
  uint64_t start;
  DWORD length;
};

void SetDamaged(PackageVerdict& v, PackageState state, const char* what, DWORD error = 0) {
  v.state = state;
  v.error = error;
  if (!v.resource.assign(what)) v.resource.clear();
}

// The installer's own file, held as the running image; INVALID_HANDLE_VALUE when the
// file at the module's name cannot be proven to be that image (then the check reads
// the mapped image: a check that cannot tell which file it runs from has not found
// damage).
HANDLE OpenOwnFile() {
  wchar_t path[kNameCapacity] = L"";  // API out-buffer
  DWORD n = GetModuleFileNameW(nullptr, path, kNameCapacity);
  if (n == 0 || n >= kNameCapacity) return INVALID_HANDLE_VALUE;
  return OpenRunningImageFile(path);
}

// Folds the `size` bytes at `offset` of the file (at `image` in the mapped image) into
// crc (and copies them to `copy`), reading only what the buffer does not hold; called
// in ascending offsets, every byte is read once. False with the error on a failed
// read or one that ends at the file's end.
bool FoldBytes(Reader& reader, uint32_t offset, const void* image, DWORD size, uint32_t& crc,
               unsigned char* copy, DWORD& error) {
  if (reader.file == INVALID_HANDLE_VALUE) {
    crc = Crc32(crc, static_cast<const unsigned char*>(image), size);
    if (copy && size) CopyMemory(copy, image, size);
    return true;
  }
  uint64_t at = offset;
  DWORD done = 0;
  while (done < size) {
    if (at < reader.start || at >= reader.start + reader.length) {
      if (stopRequested.load(std::memory_order_relaxed)) {
        error = ERROR_OPERATION_ABORTED;
        return false;
      }
      OVERLAPPED place = {};
      place.Offset = static_cast<DWORD>(at);
      place.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD got = 0;
      reader.length = 0;
      // A whole chunk even where the resource ends sooner: the next ones follow it.
      if (!fileio::ReadForCheck(reader.file, reader.buffer, reader.capacity, &got, &place)) {
        error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
        return false;
      }
      if (got == 0) {
        error = ERROR_HANDLE_EOF;
        return false;
      }
      reader.start = at;
      reader.length = got;
    }
    const DWORD from = static_cast<DWORD>(at - reader.start);
    const DWORD n = reader.length - from < size - done ? reader.length - from : size - done;
    crc = Crc32(crc, reader.buffer + from, n);
    if (copy) CopyMemory(copy + done, reader.buffer + from, n);
    done += n;
    at += n;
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
PackageState ReadTable(Reader& reader, unsigned char*& table, DWORD& size, uint32_t& offset,
                       DWORD& error) {
  table = nullptr;
  const void* bytes = nullptr;
  offset = 0;
  if (!FindBytes(kTableType, kTableId, bytes, size) || size > kTableCapacity ||
      !ImageFileOffset(bytes, size, offset))
    return PackageState::kDamaged;
  table = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, size ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!table) {
    error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    return PackageState::kReadError;
  }
  uint32_t ignored = 0;
  if (!FoldBytes(reader, offset, bytes, size, ignored, table, error))
    return PackageState::kReadError;
  uint32_t count = 0;
  const bool intact = CheckDigestTable(table, size, count) == DigestTableVerdict::kIntact;
  return intact ? PackageState::kIntact : PackageState::kDamaged;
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

// Where a table entry's resource lies in the file, once it is found with the size
// the table gives.
struct Place {
  uint32_t offset;
  const void* bytes;  // in the mapped image
  uint32_t size;
  uint32_t crc;
  uint32_t index;  // in the table
};

// A table entry's resource found in the image, of the size the table gives, and
// stored in the file as mapped; false otherwise (damaged).
bool PlaceOf(const DigestEntry& e, uint32_t index, Place& place) {
  uint32_t number = 0;
  wchar_t named[kDigestTypeSize + 1] = L"";
  const wchar_t* type = named;
  if (NumberedType(e.type, number)) {
    type = MAKEINTRESOURCEW(number);
  } else {
    for (size_t i = 0; i <= kDigestTypeSize; ++i) named[i] = static_cast<wchar_t>(e.type[i]);
  }
  if (e.id > 0xFFFF) return false;
  const void* bytes = nullptr;
  DWORD size = 0;
  place = Place{0, nullptr, e.size, e.crc, index};
  if (!FindBytes(type, static_cast<WORD>(e.id), bytes, size) || size != e.size) return false;
  place.bytes = bytes;
  return size == 0 || ImageFileOffset(bytes, size, place.offset);
}

bool IsOnly(const DigestEntry& e, const wchar_t* onlyType, WORD onlyId) {
  if (IS_INTRESOURCE(onlyType) || e.id != onlyId) return false;
  for (size_t k = 0; k <= kDigestTypeSize; ++k) {
    if (static_cast<wchar_t>(e.type[k]) != onlyType[k]) return false;
    if (e.type[k] == 0) return true;
  }
  return false;
}

void SetEntryDamaged(PackageVerdict& out, PackageState state, const unsigned char* table,
                     DWORD size, uint32_t index, DWORD error) {
  DigestEntry e;
  FixedStr<128> name;
  if (ReadDigestEntry(table, size, index, e)) NameResource(e, name);
  SetDamaged(out, state, name.empty() ? "digest table" : name.c_str(), error);
}

// The table's entries (all, or the one of `type`/`id`) against their resources: each
// found where the table says, then read in the order the file stores them. The first
// that differs is the verdict.
// Bytes of the file the whole file's digest leaves out, in ascending order.
struct Excluded {
  uint64_t start;
  uint64_t end;
};

// Folds the `length` bytes at `bytes` (file offset `base`) into crc, but those in
// the excluded ranges (ascending, not overlapping).
uint32_t FoldExcept(uint32_t crc, const unsigned char* bytes, uint64_t base, uint64_t length,
                    const Excluded* excluded, int count) {
  uint64_t at = base;
  const uint64_t end = base + length;
  for (int i = 0; i < count && at < end; ++i) {
    if (excluded[i].end <= at || excluded[i].start >= end) continue;
    if (excluded[i].start > at) crc = Crc32(crc, bytes + (at - base), excluded[i].start - at);
    at = excluded[i].end;
  }
  if (at < end) crc = Crc32(crc, bytes + (at - base), end - at);
  return crc;
}

// The whole file, read once from its first byte to the length the table records:
// its digest (but the fields signing writes and the table itself), and each
// resource's digest from the same chunks as they pass. The first resource that
// differs is the verdict; bytes elsewhere that differ (code, read-only data, headers,
// the section table) make the verdict "installer file".
void CheckWholeFile(Reader& reader, const Place* places, uint32_t n, const DigestEntry& file,
                    uint32_t tableOffset, DWORD tableSize, const unsigned char* table,
                    PackageVerdict& out) {
  uint32_t checksum = 0, certificateEntry = 0;
  LARGE_INTEGER length = {};
  if (!SignedFieldOffsets(reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr)),
                          kHeaderPage, checksum, certificateEntry) ||
      !GetFileSizeEx(reader.file, &length) || static_cast<uint64_t>(length.QuadPart) < file.size) {
    SetDamaged(out, PackageState::kDamaged, "installer file");
    return;
  }
  Excluded excluded[3] = {{checksum, checksum + 4ull},
                          {certificateEntry, certificateEntry + 8ull},
                          {tableOffset, tableOffset + static_cast<uint64_t>(tableSize)}};
  std::sort(excluded, excluded + 3,
            [](const Excluded& a, const Excluded& b) { return a.start < b.start; });
  uint32_t fileCrc = 0, placeCrc = 0, p = 0;
  for (uint64_t at = 0; at < file.size;) {
    OVERLAPPED place = {};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = file.size - at < reader.capacity ? static_cast<DWORD>(file.size - at)
                                                        : reader.capacity;
    DWORD got = 0;
    if (!fileio::ReadForCheck(reader.file, reader.buffer, want, &got, &place) || got == 0) {
      const DWORD error = got == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_HANDLE_EOF
                                                                       : GetLastError();
      SetDamaged(out, PackageState::kReadError, "installer file",
                 error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
      return;
    }
    fileCrc = FoldExcept(fileCrc, reader.buffer, at, got, excluded, 3);
    const uint64_t chunkEnd = at + got;
    while (p < n) {
      const uint64_t start = places[p].offset, end = start + places[p].size;
      if (start > chunkEnd || (start == chunkEnd && places[p].size != 0)) break;
      const uint64_t from = start > at ? start : at, to = end < chunkEnd ? end : chunkEnd;
      if (to > from) placeCrc = Crc32(placeCrc, reader.buffer + (from - at), to - from);
      if (end > chunkEnd) break;  // goes on in the next chunk
      if (placeCrc != places[p].crc) {
        SetEntryDamaged(out, PackageState::kDamaged, table, tableSize, places[p].index, 0);
        return;
      }
      placeCrc = 0;
      ++p;
    }
    at = chunkEnd;
  }
  if (p < n) {
    // A resource beyond the length the table records.
    SetEntryDamaged(out, PackageState::kDamaged, table, tableSize, places[p].index, 0);
    return;
  }
  if (fileCrc != file.crc) SetDamaged(out, PackageState::kDamaged, "installer file");
}

void CheckEntries(Reader& reader, const unsigned char* table, DWORD size, uint32_t tableOffset,
                  const wchar_t* onlyType, WORD onlyId, PackageVerdict& out) {
  uint32_t count = 0;
  if (CheckDigestTable(table, size, count) != DigestTableVerdict::kIntact) {
    SetDamaged(out, PackageState::kDamaged, "digest table");
    return;
  }
  Place* places = static_cast<Place*>(VirtualAlloc(nullptr, (count ? count : 1) * sizeof(Place),
                                                   MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!places) {
    SetDamaged(out, PackageState::kReadError, "digest table", GetLastError());
    return;
  }
  uint32_t n = 0;
  bool placed = true;
  DigestEntry file = {};
  bool haveFile = false;
  for (uint32_t i = 0; i < count && placed; ++i) {
    DigestEntry e;
    if (!ReadDigestEntry(table, size, i, e)) break;
    if (IsFileEntry(e)) {
      haveFile = true;
      file = e;
      continue;
    }
    if (onlyType && !IsOnly(e, onlyType, onlyId)) continue;
    if (!PlaceOf(e, i, places[n])) {
      SetEntryDamaged(out, PackageState::kDamaged, table, size, i, 0);
      placed = false;
    }
    ++n;
  }
  if (placed && n == 0 && onlyType) {
    // A resource the table does not list was never checked: it is not used.
    SetDamaged(out, PackageState::kDamaged, "digest table");
    placed = false;
  }
  // The whole check reads the whole file, when it reads the file: a table without the
  // file's entry is a damaged table.
  const bool wholeFile = placed && !onlyType && reader.file != INVALID_HANDLE_VALUE;
  if (wholeFile && !haveFile) {
    SetDamaged(out, PackageState::kDamaged, "digest table");
    placed = false;
  }
  if (placed) {
    std::sort(places, places + n,
              [](const Place& a, const Place& b) { return a.offset < b.offset; });
  }
  if (placed && wholeFile) {
    CheckWholeFile(reader, places, n, file, tableOffset, size, table, out);
  } else if (placed) {
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t crc = 0;
      DWORD error = 0;
      if (!FoldBytes(reader, places[i].offset, places[i].bytes, places[i].size, crc, nullptr,
                     error)) {
        SetEntryDamaged(out, PackageState::kReadError, table, size, places[i].index, error);
        break;
      }
      if (crc != places[i].crc) {
        SetEntryDamaged(out, PackageState::kDamaged, table, size, places[i].index, 0);
        break;
      }
    }
  }
  VirtualFree(places, 0, MEM_RELEASE);
}

void Check(unsigned char* buffer, DWORD capacity, const wchar_t* onlyType, WORD onlyId,
           PackageVerdict& out) {
  out.state = PackageState::kIntact;
  out.resource.clear();
  out.error = 0;
  DWORD error = 0;
  Reader reader = {OpenOwnFile(), buffer, capacity, 0, 0};
  unsigned char* table = nullptr;
  DWORD size = 0;
  uint32_t tableOffset = 0;
  PackageState tableState = ReadTable(reader, table, size, tableOffset, error);
  if (tableState != PackageState::kIntact)
    SetDamaged(out, tableState, "digest table", error);
  else
    CheckEntries(reader, table, size, tableOffset, onlyType, onlyId, out);
  if (table) VirtualFree(table, 0, MEM_RELEASE);
  if (reader.file != INVALID_HANDLE_VALUE) CloseHandle(reader.file);
}

void RunCheckOnce() {
  AcquireSRWLockExclusive(&checkLock);
  if (!verdictKnown.load(std::memory_order_relaxed)) {
    JudgePackage(verdict);
    fileio::Checkpoint(fileio::Point::kPackageJudged);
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

void StopPackageCheck() {
  stopRequested.store(true, std::memory_order_relaxed);
  // The check holds its lock while it reads; once the lock is free no read is under
  // way, and none starts. A read that does not come back within five seconds is
  // left to the end of the process.
  for (int i = 0; i < 500; ++i) {
    if (TryAcquireSRWLockExclusive(&checkLock)) {
      ReleaseSRWLockExclusive(&checkLock);
      return;
    }
    Sleep(10);
  }
}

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
