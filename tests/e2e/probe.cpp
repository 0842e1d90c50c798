// Windows side of the end-to-end tests: reads machine state back through the
// same APIs a Windows program would use (and plants preconditions), so the
// tests see what the installer's readers see, not Wine's files on the host.
//
//   probe.exe REQUESTS OUT.json
//
// REQUESTS is UTF-8, one request per line, fields separated by tabs. OUT.json
// receives a JSON array with one object per request, in order. Registry data is
// returned raw (type, size, hex) so the caller checks exact bytes.
//
//   key     VIEW ROOT PATH              -> exists
//   values  VIEW ROOT PATH              -> exists, values {name: {type,size,hex}}
//   setsz   VIEW ROOT PATH NAME DATA    -> ok (creates the key; REG_SZ with terminator)
//   mkkey   VIEW ROOT PATH              -> ok
//   delvalue VIEW ROOT PATH NAME        -> ok (also when it was not there)
//   link    PATH                        -> exists, target, workdir, args, show, icon, ...
//   file    PATH                        -> exists, dir, size, sha256, readonly
//   hex     PATH                        -> exists, hex (whole file, small files only)
//   tree    PATH                        -> exists, files {relative: {size, sha256}}, dirs
//   glob    PATTERN                     -> names (FindFirstFileW)
//   folder  CSIDL                       -> path (SHGetSpecialFolderPathW)
//   env     NAME                        -> value (absent when unset)
//   write   PATH HEX                    -> ok (creates missing directories)
//   mkdir   PATH                        -> ok (creates missing directories)
//   readonly PATH                       -> ok (sets FILE_ATTRIBUTE_READONLY)
//   hold    PATH MS                     -> ok; the file stays open without sharing for MS
//                                          milliseconds after OUT.json is written
//   hold-mapped PATH MS                 -> ok; as hold, sharing reading and deletion, with
//                                          a view of the file mapped, as a running program
//                                          has its loaded library: renamed, never deleted
//   version PATH                        -> exists (a version resource), fileVersion,
//                                          productVersion ("a.b.c.d" of the fixed part),
//                                          translations [[language, code page]], strings
//                                          {name: text} of the first translation, as the
//                                          shell's file properties read them
//
// VIEW is 32 or 64 (KEY_WOW64_32KEY / KEY_WOW64_64KEY); ROOT is HKLM, HKCU, HKU
// or HKCR.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json_quote.h"

namespace {

std::wstring FromUtf8(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string ToUtf8(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                      nullptr);
  return s;
}

std::string Hex(const unsigned char* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

bool FromHex(const std::string& hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char pair[3] = {hex[i], hex[i + 1], 0};
    char* end = nullptr;
    long v = std::strtol(pair, &end, 16);
    if (*end) return false;
    out += static_cast<char>(v);
  }
  return true;
}

// A JSON value written as text; objects keep their insertion order.
class Json {
 public:
  static std::string Quote(const std::string& s) { return JsonQuote(s); }
  static std::string Quote(const std::wstring& s) { return Quote(ToUtf8(s)); }

  Json& Add(const std::string& name, const std::string& rawValue) {
    body_ += (body_.empty() ? "" : ",") + Quote(name) + ":" + rawValue;
    return *this;
  }
  Json& Str(const std::string& name, const std::wstring& v) { return Add(name, Quote(v)); }
  Json& Str(const std::string& name, const std::string& v) { return Add(name, Quote(v)); }
  Json& Num(const std::string& name, long long v) { return Add(name, std::to_string(v)); }
  Json& Bool(const std::string& name, bool v) { return Add(name, v ? "true" : "false"); }
  std::string Text() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

bool ParseRoot(const std::wstring& name, HKEY& root) {
  if (name == L"HKLM") root = HKEY_LOCAL_MACHINE;
  else if (name == L"HKCU") root = HKEY_CURRENT_USER;
  else if (name == L"HKU") root = HKEY_USERS;
  else if (name == L"HKCR") root = HKEY_CLASSES_ROOT;
  else return false;
  return true;
}

REGSAM ViewFlag(const std::wstring& view) {
  return view == L"64" ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// Opens the key named by a[1] (view "32" or "64"), a[2] (root) and a[3] (path)
// for reading; out says whether it exists, or "usage" when an argument is missing.
bool OpenNamedKey(const std::vector<std::wstring>& a, Json& out, HKEY& key) {
  HKEY root;
  if (a.size() < 4 || !ParseRoot(a[2], root)) {
    out.Str("error", "usage");
    return false;
  }
  LONG rc = RegOpenKeyExW(root, a[3].c_str(), 0, KEY_READ | ViewFlag(a[1]), &key);
  out.Bool("exists", rc == ERROR_SUCCESS);
  return rc == ERROR_SUCCESS;
}

void RegistryKey(const std::vector<std::wstring>& a, Json& out) {
  HKEY key;
  if (OpenNamedKey(a, out, key)) RegCloseKey(key);
}

void RegistryValues(const std::vector<std::wstring>& a, Json& out) {
  HKEY key;
  if (!OpenNamedKey(a, out, key)) return;
  Json values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameLen = 16384, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    std::vector<unsigned char> data(size + 2);
    nameLen = 16384;
    DWORD got = size;
    if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data.data(), &got) !=
        ERROR_SUCCESS)
      break;
    Json v;
    v.Num("type", type).Num("size", got).Str("hex", Hex(data.data(), got));
    values.Add(ToUtf8(std::wstring(name, nameLen)), v.Text());
  }
  RegCloseKey(key);
  out.Add("values", values.Text());
}

void RegistrySet(const std::vector<std::wstring>& a, Json& out, bool withValue) {
  HKEY root, key = nullptr;
  if (a.size() < (withValue ? 6u : 4u) || !ParseRoot(a[2], root)) {
    out.Str("error", "usage");
    return;
  }
  LONG rc = RegCreateKeyExW(root, a[3].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ViewFlag(a[1]),
                            nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS && withValue) {
    const std::wstring& data = a[5];
    rc = RegSetValueExW(key, a[4].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  }
  if (key && rc == ERROR_SUCCESS) RegCloseKey(key);
  out.Bool("ok", rc == ERROR_SUCCESS).Num("code", rc);
}

// delvalue VIEW ROOT KEY NAME: the value removed (ok also when it was not there).
void RegistryDeleteValue(const std::vector<std::wstring>& a, Json& out) {
  HKEY root, key = nullptr;
  if (a.size() < 5u || !ParseRoot(a[2], root)) {
    out.Str("error", "usage");
    return;
  }
  LONG rc = RegOpenKeyExW(root, a[3].c_str(), 0, KEY_SET_VALUE | ViewFlag(a[1]), &key);
  if (rc == ERROR_SUCCESS) {
    rc = RegDeleteValueW(key, a[4].c_str());
    RegCloseKey(key);
  }
  out.Bool("ok", rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND).Num("code", rc);
}

void LinkInfo(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  bool exists = GetFileAttributesW(a[1].c_str()) != INVALID_FILE_ATTRIBUTES;
  out.Bool("exists", exists);
  if (!exists) return;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr))
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Load(a[1].c_str(), STGM_READ);
  if (SUCCEEDED(hr)) {
    wchar_t text[1024];
    int number = 0;
    WORD hotkey = 0;
    text[0] = 0;
    // The item list is the link's own record of its target; Wine answers
    // GetPath from the narrow copy of the path, which loses characters outside
    // the ANSI code page. "target" is the item list's path when there is one.
    link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
    std::wstring raw = text;
    LPITEMIDLIST items = nullptr;
    text[0] = 0;
    if (SUCCEEDED(link->GetIDList(&items)) && items) {
      SHGetPathFromIDListW(items, text);
      CoTaskMemFree(items);
    }
    out.Str("target", text[0] ? std::wstring(text) : raw).Str("rawTarget", raw);
    text[0] = 0;
    link->GetWorkingDirectory(text, 1024);
    out.Str("workdir", text);
    text[0] = 0;
    link->GetArguments(text, 1024);
    out.Str("args", text);
    link->GetShowCmd(&number);
    out.Num("show", number);
    text[0] = 0;
    number = 0;
    link->GetIconLocation(text, 1024, &number);
    out.Str("icon", text).Num("iconIndex", number);
    text[0] = 0;
    link->GetDescription(text, 1024);
    out.Str("description", text);
    link->GetHotkey(&hotkey);
    out.Num("hotkey", hotkey);
  } else {
    out.Num("loadError", static_cast<long long>(static_cast<unsigned long>(hr)));
  }
  if (file) file->Release();
  if (link) link->Release();
}

class Sha256 {
 public:
  Sha256() {
    if (CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
      CryptCreateHash(provider_, CALG_SHA_256, 0, 0, &hash_);
  }
  ~Sha256() {
    if (hash_) CryptDestroyHash(hash_);
    if (provider_) CryptReleaseContext(provider_, 0);
  }
  void Update(const unsigned char* data, DWORD n) {
    if (hash_ && n) CryptHashData(hash_, data, n, 0);
  }
  std::string Final() {
    unsigned char digest[32];
    DWORD n = sizeof(digest);
    if (!hash_ || !CryptGetHashParam(hash_, HP_HASHVAL, digest, &n, 0)) return "";
    return Hex(digest, n);
  }

 private:
  HCRYPTPROV provider_ = 0;
  HCRYPTHASH hash_ = 0;
};

// Size and SHA-256 of a file read through the Windows file API; -1 when it
// cannot be opened.
long long HashFile(const std::wstring& path, std::string& sha) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  static std::vector<unsigned char> buffer(1 << 20);
  Sha256 hash;
  long long total = 0;
  DWORD got = 0;
  while (ReadFile(f, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got) {
    hash.Update(buffer.data(), got);
    total += got;
  }
  CloseHandle(f);
  sha = hash.Final();
  return total;
}

void FileInfo(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  DWORD attributes = GetFileAttributesW(a[1].c_str());
  out.Bool("exists", attributes != INVALID_FILE_ATTRIBUTES);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  out.Bool("dir", (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  out.Bool("readonly", (attributes & FILE_ATTRIBUTE_READONLY) != 0);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
  std::string sha;
  long long size = HashFile(a[1], sha);
  out.Num("size", size).Str("sha256", sha);
}

std::string FourPart(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

void VersionInfo(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(a[1].c_str(), &ignored);
  std::vector<unsigned char> block(size ? size : 1);
  bool ok = size && GetFileVersionInfoW(a[1].c_str(), 0, size, block.data());
  out.Bool("exists", ok);
  if (!ok) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT n = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &n) && fixed &&
      n >= sizeof(*fixed)) {
    out.Str("fileVersion", FourPart(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    out.Str("productVersion", FourPart(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
  }
  WORD* pairs = nullptr;
  std::string list;
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&pairs), &n) && pairs) {
    for (UINT i = 0; i + 1 < n / sizeof(WORD); i += 2)
      list += (list.empty() ? "[" : ",[") + std::to_string(pairs[i]) + "," +
              std::to_string(pairs[i + 1]) + "]";
  }
  out.Add("translations", "[" + list + "]");
  if (!pairs || n < 2 * sizeof(WORD)) return;
  static const wchar_t* const kNames[] = {L"CompanyName", L"FileDescription", L"FileVersion",
                                          L"InternalName", L"OriginalFilename", L"ProductName",
                                          L"ProductVersion", L"LegalCopyright"};
  wchar_t prefix[64];
  _snwprintf(prefix, 63, L"\\StringFileInfo\\%04x%04x\\", pairs[0], pairs[1]);
  prefix[63] = 0;
  Json strings;
  for (const wchar_t* name : kNames) {
    wchar_t* text = nullptr;
    if (VerQueryValueW(block.data(), (std::wstring(prefix) + name).c_str(),
                       reinterpret_cast<void**>(&text), &n) && text)
      strings.Str(ToUtf8(name), std::wstring(text));
  }
  out.Add("strings", strings.Text());
}

void HexDump(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  HANDLE f = CreateFileW(a[1].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  out.Bool("exists", f != INVALID_HANDLE_VALUE);
  if (f == INVALID_HANDLE_VALUE) return;
  std::vector<unsigned char> data(1 << 16);
  DWORD got = 0;
  ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
  CloseHandle(f);
  out.Str("hex", Hex(data.data(), got));
}

void Walk(const std::wstring& root, const std::wstring& relative, Json& files,
          std::vector<std::wstring>& dirs) {
  std::wstring base = relative.empty() ? root : root + L"\\" + relative;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      dirs.push_back(rel);
      Walk(root, rel, files, dirs);
    } else {
      std::string sha;
      long long size = HashFile(root + L"\\" + rel, sha);
      Json f;
      f.Num("size", size).Str("sha256", sha);
      files.Add(ToUtf8(rel), f.Text());
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void Tree(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  DWORD attributes = GetFileAttributesW(a[1].c_str());
  bool isDir = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  out.Bool("exists", isDir);
  if (!isDir) return;
  Json files;
  std::vector<std::wstring> dirs;
  Walk(a[1], L"", files, dirs);
  std::string list;
  for (const auto& d : dirs) list += (list.empty() ? "" : ",") + Json::Quote(d);
  out.Add("files", files.Text()).Add("dirs", "[" + list + "]");
}

void Glob(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  std::string list;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(a[1].c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do list += (list.empty() ? "" : ",") + Json::Quote(std::wstring(found.cFileName));
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  out.Add("names", "[" + list + "]");
}

void ShellFolder(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  wchar_t path[MAX_PATH] = L"";
  if (SHGetSpecialFolderPathW(nullptr, path, _wtoi(a[1].c_str()), FALSE)) out.Str("path", path);
}

// The 8.3 name the file system gives an existing path, as a user may type it.
void ShortName(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  wchar_t value[32768];
  DWORD n = GetShortPathNameW(a[1].c_str(), value, 32768);
  if (n > 0 && n < 32768) out.Str("path", value);
}

void Env(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 2) {
    out.Str("error", "usage");
    return;
  }
  wchar_t value[32768];
  DWORD n = GetEnvironmentVariableW(a[1].c_str(), value, 32768);
  if (n > 0 && n < 32768) out.Str("value", value);
}

bool MakeParents(const std::wstring& path, bool includeLast) {
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != L'\\') continue;
    if (i == path.size() && !includeLast) break;
    std::wstring prefix = path.substr(0, i);
    if (GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CreateDirectoryW(prefix.c_str(), nullptr))
      return false;
  }
  return true;
}

// A shell link at a[1] to the target a[2] (a precondition of the cleanup tests).
void MakeLink(const std::vector<std::wstring>& a, Json& out) {
  if (a.size() < 3) {
    out.Str("error", "usage");
    return;
  }
  bool ok = MakeParents(a[1], false);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = ok ? CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IShellLinkW, reinterpret_cast<void**>(&link))
                  : E_FAIL;
  if (SUCCEEDED(hr)) hr = link->SetPath(a[2].c_str());
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Save(a[1].c_str(), TRUE);
  if (file) file->Release();
  if (link) link->Release();
  out.Bool("ok", SUCCEEDED(hr));
}

void Write(const std::vector<std::wstring>& a, Json& out) {
  std::string bytes;
  if (a.size() < 3 || !FromHex(ToUtf8(a[2]), bytes)) {
    out.Str("error", "usage");
    return;
  }
  bool ok = MakeParents(a[1], false);
  HANDLE f = ok ? CreateFileW(a[1].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)
                : INVALID_HANDLE_VALUE;
  DWORD written = 0;
  ok = f != INVALID_HANDLE_VALUE &&
       WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
       written == bytes.size();
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  out.Bool("ok", ok);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: probe REQUESTS OUT.json\n");
    return 2;
  }
  FILE* in = _wfopen(argv[1], L"rb");
  if (!in) {
    std::fprintf(stderr, "probe: cannot read requests\n");
    return 2;
  }
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), in)) > 0) text.append(chunk, got);
  std::fclose(in);

  CoInitialize(nullptr);
  std::string results;
  std::vector<HANDLE> held;
  DWORD holdMs = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::wstring> a;
    size_t p = 0;
    for (;;) {
      size_t tab = line.find('\t', p);
      a.push_back(FromUtf8(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p)));
      if (tab == std::string::npos) break;
      p = tab + 1;
    }
    Json out;
    out.Str("op", a[0]);
    const std::wstring& op = a[0];
    if (op == L"key") RegistryKey(a, out);
    else if (op == L"values") RegistryValues(a, out);
    else if (op == L"setsz") RegistrySet(a, out, true);
    else if (op == L"mkkey") RegistrySet(a, out, false);
    else if (op == L"delvalue") RegistryDeleteValue(a, out);
    else if (op == L"link") LinkInfo(a, out);
    else if (op == L"file") FileInfo(a, out);
    else if (op == L"hex") HexDump(a, out);
    else if (op == L"version") VersionInfo(a, out);
    else if (op == L"tree") Tree(a, out);
    else if (op == L"glob") Glob(a, out);
    else if (op == L"folder") ShellFolder(a, out);
    else if (op == L"env") Env(a, out);
    else if (op == L"short") ShortName(a, out);
    else if (op == L"write") Write(a, out);
    else if (op == L"mklink") MakeLink(a, out);
    else if (op == L"mkdir" && a.size() >= 2) out.Bool("ok", MakeParents(a[1], true));
    else if (op == L"readonly" && a.size() >= 2)
      out.Bool("ok", SetFileAttributesW(a[1].c_str(), FILE_ATTRIBUTE_READONLY) != 0);
    else if ((op == L"hold" || op == L"hold-sharing-delete") && a.size() >= 3) {
      // hold-sharing-delete: as an indexer or a scanner holds a file, letting
      // others rename or delete it (the deletion then waits for the close).
      DWORD share = op == L"hold" ? 0 : FILE_SHARE_READ | FILE_SHARE_DELETE;
      HANDLE f = CreateFileW(a[1].c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
      out.Bool("ok", f != INVALID_HANDLE_VALUE);
      if (f != INVALID_HANDLE_VALUE) held.push_back(f);
      holdMs = static_cast<DWORD>(_wtoi(a[2].c_str()));
    } else if (op == L"hold-mapped" && a.size() >= 3) {
      HANDLE f = CreateFileW(a[1].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
      HANDLE mapping = f != INVALID_HANDLE_VALUE
                           ? CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr)
                           : nullptr;
      const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
      out.Bool("ok", view != nullptr);
      // The view stays until the process ends (the holder is killed or its time ends).
      if (f != INVALID_HANDLE_VALUE) held.push_back(f);
      if (mapping) held.push_back(mapping);
      holdMs = static_cast<DWORD>(_wtoi(a[2].c_str()));
    } else out.Str("error", "unknown request");
    results += (results.empty() ? "" : ",\n") + out.Text();
  }
  CoUninitialize();

  // Written to a temporary name and renamed, so a caller that polls for the
  // file never reads half of it.
  std::wstring partial = std::wstring(argv[2]) + L".part";
  FILE* outFile = _wfopen(partial.c_str(), L"wb");
  if (!outFile) return 2;
  std::string json = "[" + results + "]\n";
  std::fwrite(json.data(), 1, json.size(), outFile);
  std::fclose(outFile);
  if (!MoveFileExW(partial.c_str(), argv[2], MOVEFILE_REPLACE_EXISTING)) return 2;
  if (!held.empty()) Sleep(holdMs);
  for (HANDLE h : held) CloseHandle(h);
  return 0;
}
