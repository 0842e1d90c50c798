// A library tagcode.dll may depend on, standing beside it in the install
// directory as the real encoder's C++ runtime and libcrypto do. With
// DVINSTALL_TAGDEP_FAIL set it refuses to load, and so does the encoder that
// imports it.
#include <windows.h>

extern "C" __declspec(dllexport) int tagdep_prefix_length() { return 4; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && GetEnvironmentVariableW(L"DVINSTALL_TAGDEP_FAIL", nullptr, 0))
    return FALSE;
  return TRUE;
}
