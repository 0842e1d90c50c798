// Bounded, zero-filled text buffers. Every fixed-size path or command buffer of
// the installer is one of these: assign/append refuse text that does not fit
// (returning false and leaving the buffer unchanged) instead of overflowing, and
// the compiler does not let a caller drop that answer.
// Platform-free: no Windows header, so the path logic built on it also runs natively.
#pragma once
#include <cstddef>
#include <cstring>
#include <cwchar>

template <typename CharT, size_t N>
class BoundedString {
  static_assert(N > 0, "a bounded string needs room for its terminator");

 public:
  static constexpr size_t kCapacity = N;  // including the terminating zero

  BoundedString() { clear(); }

  // Zero-fills the whole buffer, so bytes after the terminator are zero too.
  void clear() { std::memset(buf_, 0, sizeof(buf_)); }

  size_t length() const {
    size_t n = 0;
    while (n < N && buf_[n] != 0) ++n;
    return n;  // N only if someone wrote through data() without a terminator
  }
  bool empty() const { return buf_[0] == 0; }
  const CharT* c_str() const { return buf_; }
  CharT* data() { return buf_; }
  const CharT* data() const { return buf_; }
  CharT& operator[](size_t i) { return buf_[i]; }
  CharT operator[](size_t i) const { return buf_[i]; }
  CharT last() const {
    size_t n = length();
    return n ? buf_[n - 1] : CharT(0);
  }

  [[nodiscard]] bool assign(const CharT* text) { return assign(text, textLength(text)); }
  [[nodiscard]] bool assign(const CharT* text, size_t len) {
    if (len >= N) return false;
    // text may alias buf_ (assigning a prefix of itself)
    std::memmove(buf_, text, len * sizeof(CharT));
    std::memset(buf_ + len, 0, (N - len) * sizeof(CharT));
    return true;
  }
  [[nodiscard]] bool append(const CharT* text) { return append(text, textLength(text)); }
  [[nodiscard]] bool append(const CharT* text, size_t len) {
    size_t have = length();
    if (have >= N || len >= N - have) return false;
    std::memmove(buf_ + have, text, len * sizeof(CharT));
    buf_[have + len] = 0;
    return true;
  }
  [[nodiscard]] bool append(CharT c) { return append(&c, 1); }
  template <size_t M>
  [[nodiscard]] bool append(const BoundedString<CharT, M>& other) {
    return append(other.c_str(), other.length());
  }
  template <size_t M>
  [[nodiscard]] bool assign(const BoundedString<CharT, M>& other) {
    return assign(other.c_str(), other.length());
  }
  // A string of the same size always fits: this copy cannot refuse (its true
  // may be dropped).
  bool assign(const BoundedString& other) {
    if (&other != this) std::memcpy(buf_, other.buf_, sizeof(buf_));
    return true;
  }
  // Cuts the text at position pos (no effect when pos >= length).
  void truncate(size_t pos) {
    if (pos < N) std::memset(buf_ + pos, 0, (N - pos) * sizeof(CharT));
  }

 private:
  static size_t textLength(const CharT* s) {
    size_t n = 0;
    if (s)
      while (s[n]) ++n;
    return n;
  }
  CharT buf_[N];
};

template <size_t N>
using FixedStr = BoundedString<char, N>;
template <size_t N>
using FixedWStr = BoundedString<wchar_t, N>;

// The sizes the installer works with.
using PathA = FixedStr<260>;
using PathW = FixedWStr<260>;
