/* How the source of a write changes its cost: writes the payload resources of an
 * installer (loaded as a data file) to new files in several ways and prints the
 * seconds each took, from the first file's creation to the last one's close.
 *
 *   write_source.exe INSTALLER DIR WAY COUNT
 *
 * WAY: mapped   one WriteFile per file straight from the mapped resource (as the
 *               installer writes its payload)
 *      touched  the same, after one byte of every page of every resource was read
 *               (untimed): the pages are mapped before the writes start
 *      copied   memcpy from the mapped resource into a 1 MB buffer, WriteFile from it
 *      read     ReadFile of the resource's bytes from the file into a 1 MB buffer,
 *               WriteFile from it (as the installer does)
 *      preset   the same, the file's final size set before its first write (the file
 *               system can allocate it at once)
 *      unbuffered  the same as read, the source opened with FILE_FLAG_NO_BUFFERING
 *               (reads of whole 4 KB sectors into an aligned buffer)
 *      threads  a reader thread fills two 1 MB buffers in turn while the main thread
 *               writes the other: reads and writes on the two cores
 * COUNT: payload resources "IDV" 5000 .. 5000+COUNT-1; a missing one is skipped. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define CHUNK (1 << 20)
static char buffer[CHUNK];
static char sectors[CHUNK + 8192] __attribute__((aligned(4096)));

/* The reader/writer pair of WAY threads: two buffers, each either empty or full. */
static HMODULE module;
static HANDLE source;
static const char* base;
static int count;
static char ring[2][CHUNK];
static HANDLE empty, full;

static DWORD WINAPI reader(LPVOID unused) {
  (void)unused;
  int k = 0;
  for (int i = 0; i < count; ++i) {
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(5000 + i), L"IDV");
    if (!r) continue;
    const char* p = LockResource(LoadResource(module, r));
    DWORD size = SizeofResource(module, r);
    for (DWORD at = 0; at < size; ++k) {
      DWORD n = size - at < CHUNK ? size - at : CHUNK, got = 0;
      OVERLAPPED o = {0};
      o.Offset = (DWORD)(p - base) + at;
      WaitForSingleObject(empty, INFINITE);
      ReadFile(source, ring[k % 2], n, &got, &o);
      ReleaseSemaphore(full, 1, NULL);
      at += n;
    }
  }
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  const wchar_t* way = argv[3];
  count = _wtoi(argv[4]);
  module = LoadLibraryExW(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  source = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       wcscmp(way, L"unbuffered") ? 0 : FILE_FLAG_NO_BUFFERING, NULL);
  if (!module || source == INVALID_HANDLE_VALUE) return 3;
  /* A data-file module is the file mapped as it is: an offset into the mapping is
   * an offset into the file. */
  base = (const char*)((ULONG_PTR)module & ~(ULONG_PTR)3);
  HANDLE thread = NULL;
  int k = 0;
  if (!CreateDirectoryW(argv[2], NULL)) return 4;
  volatile char sink = 0;
  if (!wcscmp(way, L"touched")) {
    for (int i = 0; i < count; ++i) {
      HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(5000 + i), L"IDV");
      if (!r) continue;
      const char* p = LockResource(LoadResource(module, r));
      for (DWORD at = 0, n = SizeofResource(module, r); at < n; at += 4096) sink += p[at];
    }
  }
  LARGE_INTEGER frequency, t0, t1;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&t0);
  if (!wcscmp(way, L"threads")) {
    empty = CreateSemaphoreW(NULL, 2, 2, NULL);
    full = CreateSemaphoreW(NULL, 0, 2, NULL);
    thread = CreateThread(NULL, 0, reader, NULL, 0, NULL);
  }
  for (int i = 0; i < count; ++i) {
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(5000 + i), L"IDV");
    if (!r) continue;
    const char* p = LockResource(LoadResource(module, r));
    DWORD size = SizeofResource(module, r), done;
    wchar_t path[MAX_PATH];
    if (_snwprintf(path, MAX_PATH, L"%ls\\f%05d", argv[2], i) < 0) return 5;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 6;
    BOOL ok = TRUE;
    if (!wcscmp(way, L"mapped") || !wcscmp(way, L"touched")) {
      ok = WriteFile(file, p, size, &done, NULL) && done == size;
    } else if (!wcscmp(way, L"copied")) {
      for (DWORD at = 0; ok && at < size;) {
        DWORD n = size - at < sizeof buffer ? size - at : sizeof buffer;
        memcpy(buffer, p + at, n);
        ok = WriteFile(file, buffer, n, &done, NULL) && done == n;
        at += n;
      }
    } else if (!wcscmp(way, L"read")) {
      LARGE_INTEGER offset;
      offset.QuadPart = p - base;
      ok = SetFilePointerEx(source, offset, NULL, FILE_BEGIN);
      for (DWORD at = 0; ok && at < size;) {
        DWORD n = size - at < sizeof buffer ? size - at : sizeof buffer, got;
        ok = ReadFile(source, buffer, n, &got, NULL) && got == n &&
             WriteFile(file, buffer, n, &done, NULL) && done == n;
        at += n;
      }
    } else if (!wcscmp(way, L"preset")) {
      FILE_END_OF_FILE_INFO end;
      end.EndOfFile.QuadPart = size;
      ok = SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
      for (DWORD at = 0; ok && at < size;) {
        DWORD n = size - at < sizeof buffer ? size - at : sizeof buffer, got;
        OVERLAPPED o = {0};
        o.Offset = (DWORD)(p - base) + at;
        ok = ReadFile(source, buffer, n, &got, &o) && got == n &&
             WriteFile(file, buffer, n, &done, NULL) && done == n;
        at += n;
      }
    } else if (!wcscmp(way, L"unbuffered")) {
      for (DWORD at = 0; ok && at < size;) {
        DWORD n = size - at < CHUNK ? size - at : CHUNK, got;
        DWORD from = (DWORD)(p - base) + at, aligned = from & ~4095u;
        DWORD whole = ((from - aligned) + n + 4095u) & ~4095u;
        OVERLAPPED o = {0};
        o.Offset = aligned;
        ok = ReadFile(source, sectors, whole, &got, &o) && got >= (from - aligned) + n &&
             WriteFile(file, sectors + (from - aligned), n, &done, NULL) && done == n;
        at += n;
      }
    } else if (!wcscmp(way, L"threads")) {
      for (DWORD at = 0; ok && at < size; ++k) {
        DWORD n = size - at < CHUNK ? size - at : CHUNK;
        WaitForSingleObject(full, INFINITE);
        ok = WriteFile(file, ring[k % 2], n, &done, NULL) && done == n;
        ReleaseSemaphore(empty, 1, NULL);
        at += n;
      }
    } else {
      return 2;
    }
    CloseHandle(file);
    if (!ok) return 7;
  }
  if (thread) WaitForSingleObject(thread, INFINITE);
  QueryPerformanceCounter(&t1);
  printf("%.4f\n", (double)(t1.QuadPart - t0.QuadPart) / frequency.QuadPart);
  return 0;
}
