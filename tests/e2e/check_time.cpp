// The package check's own time, for the benchmark: a console program that carries the
// installer's resources (the same object) and checks itself as the installer does,
// `runs` times (default 5), printing one line per run: milliseconds of wall clock and
// of the thread's CPU time (a loaded machine stretches the first, not the second), the
// verdict and the resource it names. The first run reads the file from disk or cache as the
// installer's would; the rest from the page cache.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "engine/package_check.h"

namespace {

double ThreadCpuMs() {
  FILETIME created = {}, ended = {}, kernel = {}, user = {};
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns units
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int runs = argc > 1 ? static_cast<int>(std::wcstol(argv[1], nullptr, 10)) : 5;
  if (runs < 1 || runs > 1000) runs = 5;
  LARGE_INTEGER frequency = {};
  QueryPerformanceFrequency(&frequency);
  int failed = 0;
  for (int i = 0; i < runs; ++i) {
    PackageVerdict verdict = {};
    LARGE_INTEGER t0 = {}, t1 = {};
    const double cpu0 = ThreadCpuMs();
    QueryPerformanceCounter(&t0);
    CheckWholePackage(verdict);
    QueryPerformanceCounter(&t1);
    const double cpu = ThreadCpuMs() - cpu0;
    const double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) /
                      static_cast<double>(frequency.QuadPart);
    const bool intact = verdict.state == PackageState::kIntact;
    if (!intact) ++failed;
    std::printf("%.3f ms %.3f cpu %s %s\n", ms, cpu, intact ? "intact" : "damaged",
                verdict.resource.c_str());
  }
  return failed == 0 ? 0 : 1;
}
