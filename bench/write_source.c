/* How the source of a write changes its cost: writes the payload resources of an
 * installer (loaded as a data file) to new files in four ways and prints the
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
 *               WriteFile from it (as an installer that reads its own file does)
 * COUNT: payload resources "IDV" 5000 .. 5000+COUNT-1; a missing one is skipped. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static char buffer[1 << 20];

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  const wchar_t* way = argv[3];
  int count = _wtoi(argv[4]);
  HMODULE module = LoadLibraryExW(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  HANDLE source = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (!module || source == INVALID_HANDLE_VALUE) return 3;
  /* A data-file module is the file mapped as it is: an offset into the mapping is
   * an offset into the file. */
  const char* base = (const char*)((ULONG_PTR)module & ~(ULONG_PTR)3);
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
    } else {
      return 2;
    }
    CloseHandle(file);
    if (!ok) return 7;
  }
  QueryPerformanceCounter(&t1);
  printf("%.4f\n", (double)(t1.QuadPart - t0.QuadPart) / frequency.QuadPart);
  return 0;
}
