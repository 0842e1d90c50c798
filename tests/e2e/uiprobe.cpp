// Reads the windows on the screen for the wizard tests: every visible top-level
// window with its class, title, rectangle, layered opacity and owner process,
// and its child windows with class, id, text and rectangle. Writes UTF-8 JSON to
// the file named by the first argument.
#include <windows.h>

#include <cstdio>
#include <string>

#include "json_quote.h"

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
  // Window region: whether the four corner pixels lie inside it.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(w, region) != ERROR) {
    RECT r = {};
    GetWindowRect(w, &r);
    int cx = r.right - r.left - 1, cy = r.bottom - r.top - 1;
    s += std::string(",\"regionCorners\":[") + (PtInRegion(region, 0, 0) ? "true" : "false") +
         "," + (PtInRegion(region, cx, 0) ? "true" : "false") + "," +
         (PtInRegion(region, 0, cy) ? "true" : "false") + "," +
         (PtInRegion(region, cx, cy) ? "true" : "false") + "]";
  }
  DeleteObject(region);
  HWND owner = GetWindow(w, GW_OWNER);
  s += ",\"owner\":" + std::to_string(reinterpret_cast<UINT_PTR>(owner));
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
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
