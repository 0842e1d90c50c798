// The product's sales-identifier encoder. drovan_encode writes
// "sid=<identifier>\n<identifier reversed>\n" into the caller's buffer and the
// number of bytes into *outLen; it fails (non-zero) on an empty identifier, on a
// buffer that is too small, or on any mode other than (1, 0). Built with PLANTED
// it is the library another user puts in its place: it journals "planted" and
// encodes every identifier as "EVIL".
#include <windows.h>

#include "journal.h"

#ifdef WITH_DEPENDENCY
// Built as the encoder that imports a library of its own beside it (tagdep.dll).
extern "C" __declspec(dllimport) int tagdep_prefix_length();
#endif

extern "C" __declspec(dllexport) int __stdcall drovan_encode(char* out, int* outLen,
                                                             const char* in, int inLen,
                                                             int mode, int flags) {
  wchar_t note[128];
  _snwprintf(note, 127, L"drovan_encode len=%d mode=%d flags=%d", inLen, mode, flags);
  note[127] = 0;
#ifdef PLANTED
  WriteJournal(L"planted");
  in = "EVIL";
  inLen = 4;
#else
  WriteJournal(note);
#endif
  if (!out || !outLen || !in || inLen <= 0 || mode != 1 || flags != 0) return 1;
  int need = 4 + inLen + 1 + inLen + 1;
  if (*outLen < need) return 2;
  int k = 0;
  const char prefix[] = "sid=";
#ifdef WITH_DEPENDENCY
  const int prefixLength = tagdep_prefix_length();
#else
  const int prefixLength = 4;
#endif
  for (int i = 0; i < prefixLength; ++i) out[k++] = prefix[i];
  for (int i = 0; i < inLen; ++i) out[k++] = in[i];
  out[k++] = '\n';
  for (int i = inLen - 1; i >= 0; --i) out[k++] = in[i];
  out[k++] = '\n';
  *outLen = k;
  return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
