#include "engine/process.h"

#include <windows.h>

#include "base/text.h"
#include "engine/held_file.h"
#include "engine/install_log.h"
#include "engine/path_logic.h"

namespace {
void WaitAndClose(const PROCESS_INFORMATION& process, DWORD milliseconds) {
  WaitForSingleObject(process.hProcess, milliseconds);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}
}  // namespace

void RunProcessWaitA(const char* commandLine) {
  FixedStr<1200> writable;  // CreateProcessA may write into the command line
  if (!writable.assign(commandLine)) return;
  STARTUPINFOA startup = NormalWindowStartup<STARTUPINFOA>();
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                     nullptr, nullptr, &startup, &process))
    WaitAndClose(process, 1000);
}

void RunProcessWaitW(const wchar_t* commandLine) {
  FixedWStr<1200> writable;
  if (!writable.assign(commandLine)) return;
  STARTUPINFOW startup = NormalWindowStartup<STARTUPINFOW>();
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                     nullptr, nullptr, &startup, &process))
    WaitAndClose(process, 3000);
}

void LaunchInstalledProgram(const PathA& installDir, const wchar_t* fileName) {
  // The separator test is trail-byte aware: "C:\Games\DV乗" ends in byte 0x5C
  // and still needs its "\"; a refused "\" starts nothing.
  PathA dir = installDir;
  if (dir.empty() || (!EndsWithSeparator(dir.c_str()) && !dir.append('\\'))) return;
  PathW path;
  if (!GbkToWide(dir.c_str(), path) || !path.append(fileName)) return;
  // Started elevated, so only as the bytes the install wrote, held from the
  // check until the process runs: the folder may be writable by anybody.
  PathA name;
  WORD id = 0;
  HeldFile held;
  if (WideToGbk(fileName, name) != WideToGbkResult::kOk || !PayloadResourceId(name.c_str(), id) ||
      !held.Hold(path.c_str(), id, L"IDV") || !RunHeldProgramW(held, nullptr, 0))
    InstallLog().Write(LogLine::kNotAsWritten, path.c_str());
}
