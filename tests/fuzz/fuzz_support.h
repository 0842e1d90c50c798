// Shared by the fuzz targets: property checks and the reading of an input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A broken property prints where and what, then aborts: libFuzzer keeps the
// input as a crash.
#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

// The input as fields separated by zero bytes (a path never holds one), with
// single bytes for choices.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The bytes up to the next zero byte (consumed) or the end, at most max.
  std::string Field(size_t max = 259) {
    std::string out;
    while (pos_ < size_ && data_[pos_] != 0) {
      if (out.size() < max) out += static_cast<char>(data_[pos_]);
      ++pos_;
    }
    if (pos_ < size_) ++pos_;
    return out;
  }
  // Everything left, zero bytes included.
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Little-endian pairs of bytes as UTF-16 code units, the way a Windows wide
// string holds them (wchar_t is wider here, but no unit exceeds 0xFFFF).
inline std::wstring Utf16Units(const std::string& bytes, size_t maxUnits) {
  std::wstring out;
  for (size_t i = 0; i + 1 < bytes.size() && out.size() < maxUnits; i += 2) {
    wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == 0) break;
    out += unit;
  }
  return out;
}

// Code page 936 by its rules: a lead byte (0x81-0xFE) and the byte after it,
// when that is not the terminator, form one character; the walk starts at the
// first byte. trail[i] is true when byte i is the second byte of a character.
inline std::vector<bool> GbkTrailMap(const std::string& text) {
  std::vector<bool> trail(text.size() + 1, false);
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      trail[i + 1] = true;
      i += 2;
    } else {
      i += 1;
    }
  }
  return trail;
}

// The text made valid code page 936: every lead byte is followed by a valid
// second byte (0x40-0x7E, 0x80-0xFE), otherwise it becomes "A".
inline std::string ValidGbk(std::string text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE) {
      unsigned char t = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
        i += 2;
        continue;
      }
      text[i] = 'A';
    }
    i += 1;
  }
  return text;
}
