// Code-page-936 <-> UTF-16 conversion into bounded buffers. Paths and manifest
// strings are GBK text; they are always converted with code page 936 explicitly,
// never with the system's ANSI code page.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

constexpr UINT kGbk = 936;

// Converts zero-terminated GBK text. False when the result does not fit (out is
// then left empty) or the conversion fails.
template <size_t N>
bool GbkToWide(const char* text, FixedWStr<N>& out) {
  out.clear();
  if (!text || !*text) return true;
  int need = MultiByteToWideChar(kGbk, 0, text, -1, nullptr, 0);
  if (need <= 0 || static_cast<size_t>(need) > N) return false;
  return MultiByteToWideChar(kGbk, 0, text, -1, out.data(), static_cast<int>(N)) > 0;
}

enum class WideToGbkResult { kOk, kTooLong, kUnrepresentable };

// Converts UTF-16 text to GBK. A character that code page 936 cannot hold is
// reported (never replaced by a look-alike: "ñ" must not become "n" and name
// another folder; out then holds "?" in its place); a result that does not fit
// leaves out empty and reports kTooLong.
template <size_t N>
WideToGbkResult WideToGbk(const wchar_t* text, FixedStr<N>& out) {
  out.clear();
  if (!text || !*text) return WideToGbkResult::kOk;
  BOOL usedDefault = FALSE;
  int need = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr,
                                 &usedDefault);
  if (need <= 0 || static_cast<size_t>(need) > N) return WideToGbkResult::kTooLong;
  usedDefault = FALSE;
  WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, text, -1, out.data(), static_cast<int>(N),
                      nullptr, &usedDefault);
  return usedDefault ? WideToGbkResult::kUnrepresentable : WideToGbkResult::kOk;
}
