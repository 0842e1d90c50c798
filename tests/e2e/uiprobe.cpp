// Reads the windows on the screen for the wizard tests: every visible top-level
// window with its class, title, rectangle, layered opacity, region and owner process,
// and its child windows with class, id, text and rectangle. Writes UTF-8 JSON to
// the file named by the first argument.
//
//   uiprobe.exe <out.json>
//   uiprobe.exe --watch <out.json> <width> <height> <seconds> <seen-marker>
//       follows the first visible top-level window of that size every few
//       milliseconds and records each change of its opacity, rectangle and
//       visibility; writes the marker file as soon as the window is there and
//       ends once it has gone (or the time is up)
//   uiprobe.exe --answers <hwnd> <ms>
//       WM_NULL sent to that window: exit code 0 when its thread answered within
//       ms milliseconds, 7 when it did not (a thread that waits without running
//       its messages)
//   uiprobe.exe --restore <hwnd>
//       the restore command a taskbar button sends to a minimised window
//   uiprobe.exe --accessible <out.json> <hwnd>
//       that top-level window and its child windows as a screen reader reads them
//       (AccessibleObjectFromWindow from this process): name, role, state,
//       default action, value, description, screen rectangle
//   uiprobe.exe --accessible-wait <out.json> <width> <height> <seconds>
//       the same, for the first visible top-level window of that size, read as
//       soon as it is there (a window that shows for a moment, the finish window)
//   uiprobe.exe --do <hwnd>
//       the default action of that window's accessible object (what a screen
//       reader's "activate" does); exit code 0 when it was accepted
//   uiprobe.exe --dpi-changed <hwnd> <dpi> <left> <top> <right> <bottom>
//       WM_DPICHANGED as the system sends it when the window moves to a monitor
//       of another scale: the new DPI and the suggested window rectangle
//   uiprobe.exe --dpi-changed-wait <out.json> <width> <height> <seconds> <dpi>
//                                  <new-width> <new-height>
//       the same, sent as soon as the first visible top-level window of that size
//       is there (a window that shows for a moment, the finish window), suggesting
//       the new size at its place; then that window as the first form writes it
#include <windows.h>
#include <mmsystem.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

#include "json_quote.h"
#include "msaa_reader.h"

namespace {

std::string Utf8(const wchar_t* text) {
  char buf[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, sizeof(buf), nullptr, nullptr);
  return n > 0 ? std::string(buf, static_cast<size_t>(n - 1)) : std::string();
}

std::string Json(const std::string& s) { return JsonQuote(s); }

std::string Rect(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  char buf[96];
  std::snprintf(buf, sizeof(buf), "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
  return buf;
}

std::string Describe(HWND w) {
  wchar_t cls[256] = L"", title[1024] = L"";
  GetClassNameW(w, cls, 256);
  // WM_GETTEXT reaches the control itself (an edit box of another process keeps
  // its text in its own buffer); GetWindowText would only read the caption.
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(title), SMTO_ABORTIFHUNG,
                           1000, &got))
    GetWindowTextW(w, title, 1024);
  title[1023] = 0;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  std::string s = "{\"hwnd\":" + std::to_string(reinterpret_cast<UINT_PTR>(w)) +
                  ",\"class\":" + Json(Utf8(cls)) + ",\"title\":" + Json(Utf8(title)) +
                  ",\"rect\":" + Rect(w) + ",\"pid\":" + std::to_string(pid) +
                  ",\"visible\":" + (IsWindowVisible(w) ? "true" : "false") +
                  ",\"id\":" + std::to_string(GetDlgCtrlID(w)) +
                  ",\"style\":" + std::to_string(GetWindowLongW(w, GWL_STYLE)) +
                  ",\"exstyle\":" + std::to_string(GetWindowLongW(w, GWL_EXSTYLE));
  BYTE alpha = 0;
  DWORD flags = 0;
  if (GetLayeredWindowAttributes(w, nullptr, &alpha, &flags) && (flags & LWA_ALPHA))
    s += ",\"alpha\":" + std::to_string(alpha);
  // Window region: whether the four corner pixels lie inside it,
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(w, region) != ERROR) {
    RECT r = {};
    GetWindowRect(w, &r);
    int cx = r.right - r.left - 1, cy = r.bottom - r.top - 1;
    s += std::string(",\"regionCorners\":[") + (PtInRegion(region, 0, 0) ? "true" : "false") +
         "," + (PtInRegion(region, cx, 0) ? "true" : "false") + "," +
         (PtInRegion(region, 0, cy) ? "true" : "false") + "," +
         (PtInRegion(region, cx, cy) ? "true" : "false") + "]";
    // and the region's bounding box in window coordinates
    RECT box = {};
    GetRgnBox(region, &box);
    char buf[96];
    std::snprintf(buf, sizeof(buf), ",\"regionBox\":[%ld,%ld,%ld,%ld]", box.left, box.top,
                  box.right, box.bottom);
    s += buf;
  }
  DeleteObject(region);
  HWND owner = GetWindow(w, GW_OWNER);
  s += ",\"owner\":" + std::to_string(reinterpret_cast<UINT_PTR>(owner));
  s += std::string(",\"iconic\":") + (IsIconic(w) ? "true" : "false");
  s += std::string(",\"enabled\":") + (IsWindowEnabled(w) ? "true" : "false");
  return s;
}

struct Collect {
  std::string out;
  bool first = true;
};

BOOL CALLBACK Child(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<Collect*>(p);
  c->out += (c->first ? "" : ",") + Describe(w) + "}";
  c->first = false;
  return TRUE;
}

BOOL CALLBACK Top(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<Collect*>(p);
  if (!IsWindowVisible(w)) return TRUE;
  Collect children;
  EnumChildWindows(w, Child, reinterpret_cast<LPARAM>(&children));
  c->out += (c->first ? "" : ",") + Describe(w) + ",\"children\":[" + children.out + "]}";
  c->first = false;
  return TRUE;
}

struct Find {
  int width, height;
  HWND found;
};

BOOL CALLBACK FindBySize(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<Find*>(p);
  RECT r;
  if (!IsWindowVisible(w) || !GetWindowRect(w, &r)) return TRUE;
  if (r.right - r.left != f->width || r.bottom - r.top != f->height) return TRUE;
  f->found = w;
  return FALSE;
}

int Watch(const wchar_t* out, int width, int height, int seconds, const wchar_t* marker) {
  std::string samples;
  bool seen = false;
  int lastAlpha = -2;
  RECT lastRect = {};
  DWORD start = GetTickCount();
  timeBeginPeriod(1);
  HWND window = nullptr;
  while (GetTickCount() - start < static_cast<DWORD>(seconds) * 1000) {
    // Looked for among all windows until found, then followed by its handle.
    if (!window) {
      Find f = {width, height, nullptr};
      EnumWindows(FindBySize, reinterpret_cast<LPARAM>(&f));
      window = f.found;
    }
    DWORD t = GetTickCount() - start;
    if (!window) {
      Sleep(10);
      continue;
    }
    if (!IsWindow(window) || !IsWindowVisible(window)) {
      samples += ",{\"t\":" + std::to_string(t) + ",\"gone\":true}";
      break;
    }
    if (!seen) {
      seen = true;
      FILE* m = _wfopen(marker, L"wb");
      if (m) std::fclose(m);
    }
    BYTE alpha = 0;
    DWORD flags = 0;
    int a = GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) && (flags & LWA_ALPHA)
                ? alpha
                : -1;
    RECT r = {};
    GetWindowRect(window, &r);
    if (a != lastAlpha || !EqualRect(&r, &lastRect)) {
      samples += std::string(samples.empty() ? "" : ",") + "{\"t\":" + std::to_string(t) +
                 ",\"alpha\":" + std::to_string(a) + ",\"rect\":" + Rect(window) + "}";
      lastAlpha = a;
      lastRect = r;
    }
    Sleep(3);
  }
  timeEndPeriod(1);
  std::string json = "{\"samples\":[" + samples + "]}\n";
  FILE* f = _wfopen(out, L"wb");
  if (!f) return 3;
  std::fwrite(json.data(), 1, json.size(), f);
  std::fclose(f);
  return 0;
}

BOOL CALLBACK AccessibleChild(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<Collect*>(p);
  c->out += (c->first ? "" : ",") + Describe(w) + ",\"acc\":" + AccessibleJson(w, OBJID_CLIENT) +
            "}";
  c->first = false;
  return TRUE;
}

int ReadAccessible(const wchar_t* out, HWND top) {
  Collect children;
  EnumChildWindows(top, AccessibleChild, reinterpret_cast<LPARAM>(&children));
  // The name a reader announces when the window appears. Wine 8's window
  // object (OBJID_WINDOW) answers no name or role; its client object gives the
  // window text as Windows' window object does.
  std::string json = Describe(top) + ",\"acc\":" + AccessibleJson(top, OBJID_CLIENT) +
                     ",\"children\":[" + children.out + "]}\n";
  FILE* f = _wfopen(out, L"wb");
  if (!f) return 3;
  std::fwrite(json.data(), 1, json.size(), f);
  std::fclose(f);
  return 0;
}

int DoDefaultAction(HWND w) {
  HRESULT hr = E_NOINTERFACE;
  if (!AccessibleDoDefaultAction(w, &hr)) return 4;
  std::printf("accDoDefaultAction %08lx\n", static_cast<unsigned long>(hr));
  return hr == S_OK ? 0 : 5;
}

HWND HandleArgument(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wtoi64(text)));
}

// The suggested rectangle travels by pointer. Wine passes the pointer of a
// message it does not know how to pack to the other process unchanged, so the
// rectangle is written into the window's process at an address this process
// holds the same rectangle at: whether the message is packed or not, the
// window reads the rectangle that was meant.
int SendDpiChanged(HWND w, int dpi, const RECT& suggested) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return 4;
  // An address free in both processes: tries until one is (a failed one stays
  // taken in the window's process, so the next try gets another; a window's
  // process that has run a while has freed space where this one, just started,
  // still holds megabytes).
  void* remote = nullptr;
  void* local = nullptr;
  for (int attempt = 0; attempt < 1024 && !local; ++attempt) {
    remote = VirtualAllocEx(process, nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!remote) break;
    local = VirtualAlloc(remote, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  }
  SIZE_T written = 0;
  if (!local || local != remote ||
      !WriteProcessMemory(process, remote, &suggested, sizeof(suggested), &written) ||
      written != sizeof(suggested)) {
    CloseHandle(process);
    return 5;
  }
  *static_cast<RECT*>(local) = suggested;
  DWORD_PTR result = 0;
  LRESULT sent = SendMessageTimeoutW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                     reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 10000,
                                     &result);
  CloseHandle(process);
  return sent ? 0 : 6;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 7 && lstrcmpW(argv[1], L"--watch") == 0)
    return Watch(argv[2], _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), argv[6]);
  if (argc >= 4 && lstrcmpW(argv[1], L"--answers") == 0) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(HandleArgument(argv[2]), WM_NULL, 0, 0, SMTO_NORMAL,
                               static_cast<UINT>(_wtoi(argv[3])), &answer)
               ? 0
               : 7;
  }
  if (argc >= 3 && lstrcmpW(argv[1], L"--restore") == 0) {
    HWND w = reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wtoi64(argv[2])));
    return PostMessageW(w, WM_SYSCOMMAND, SC_RESTORE, 0) ? 0 : 4;
  }
  if (argc >= 4 && lstrcmpW(argv[1], L"--paste") == 0) {
    // What a paste does to an edit box: the selection is replaced by the text
    // (given as UTF-16LE hex, so that tabs and the like survive the command line).
    HWND edit = reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wtoi64(argv[2])));
    std::wstring text;
    for (const wchar_t* h = argv[3]; h[0] && h[1] && h[2] && h[3]; h += 4) {
      wchar_t hex[5] = {h[2], h[3], h[0], h[1], 0};
      text.push_back(static_cast<wchar_t>(wcstoul(hex, nullptr, 16)));
    }
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
  }
  if (argc >= 4 && lstrcmpW(argv[1], L"--accessible") == 0) {
    CoInitialize(nullptr);
    return ReadAccessible(argv[2], HandleArgument(argv[3]));
  }
  if (argc >= 6 && lstrcmpW(argv[1], L"--accessible-wait") == 0) {
    CoInitialize(nullptr);
    Find f = {_wtoi(argv[3]), _wtoi(argv[4]), nullptr};
    DWORD start = GetTickCount();
    while (!f.found && GetTickCount() - start < static_cast<DWORD>(_wtoi(argv[5])) * 1000) {
      EnumWindows(FindBySize, reinterpret_cast<LPARAM>(&f));
      if (!f.found) Sleep(10);
    }
    return f.found ? ReadAccessible(argv[2], f.found) : 6;
  }
  if (argc >= 3 && lstrcmpW(argv[1], L"--do") == 0) {
    CoInitialize(nullptr);
    return DoDefaultAction(HandleArgument(argv[2]));
  }
  if (argc >= 8 && lstrcmpW(argv[1], L"--dpi-changed") == 0) {
    RECT r = {_wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]), _wtoi(argv[7])};
    return SendDpiChanged(HandleArgument(argv[2]), _wtoi(argv[3]), r);
  }
  if (argc >= 9 && lstrcmpW(argv[1], L"--dpi-changed-wait") == 0) {
    Find f = {_wtoi(argv[3]), _wtoi(argv[4]), nullptr};
    DWORD start = GetTickCount();
    while (!f.found && GetTickCount() - start < static_cast<DWORD>(_wtoi(argv[5])) * 1000) {
      EnumWindows(FindBySize, reinterpret_cast<LPARAM>(&f));
      if (!f.found) Sleep(5);
    }
    if (!f.found) return 6;
    RECT at = {};
    GetWindowRect(f.found, &at);
    RECT r = {at.left, at.top, at.left + _wtoi(argv[7]), at.top + _wtoi(argv[8])};
    int sent = SendDpiChanged(f.found, _wtoi(argv[6]), r);
    if (sent != 0) return sent;
    Collect one;
    Top(f.found, reinterpret_cast<LPARAM>(&one));
    std::string json = "{\"windows\":[" + one.out + "]}\n";
    FILE* out = _wfopen(argv[2], L"wb");
    if (!out) return 3;
    std::fwrite(json.data(), 1, json.size(), out);
    std::fclose(out);
    return 0;
  }
  if (argc < 2) return 2;
  Collect all;
  EnumWindows(Top, reinterpret_cast<LPARAM>(&all));
  std::string json = "{\"foreground\":" +
                     std::to_string(reinterpret_cast<UINT_PTR>(GetForegroundWindow())) +
                     ",\"windows\":[" + all.out + "]}\n";
  FILE* f = _wfopen(argv[1], L"wb");
  if (!f) return 3;
  std::fwrite(json.data(), 1, json.size(), f);
  std::fclose(f);
  return 0;
}
