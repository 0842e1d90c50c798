#include "wizard/wizard_logic.h"

#include <cstring>
#include <cwchar>

#include "base/fixed_str.h"

namespace {
constexpr size_t kDisplayCapacity = 260;
const wchar_t kEllipsis[] = L"\\...\\";
}  // namespace

bool ShortenDisplayPath(wchar_t* text, size_t capacity) {
  if (!text || capacity != kDisplayCapacity) return false;
  wchar_t u[kDisplayCapacity];  // scratch copy; the loop keeps room for its terminator
  size_t n = 0;
  // U: the text with its first "\...\" replaced by a single "\".
  const wchar_t* mark = std::wcsstr(text, kEllipsis);
  // Each call first undoes the earlier shortening, so repeated calls eat leftwards: "D:\a\...\c"
  // is read as "D:\a\c" and becomes "D:\...\c"; the next call finds one backslash and returns
  // false.
  for (const wchar_t* p = text; *p && n + 1 < kDisplayCapacity;) {
    if (p == mark) {
      u[n++] = L'\\';
      p += 5;
    } else {
      u[n++] = *p++;
    }
  }
  u[n] = 0;
  wchar_t* last = std::wcsrchr(u, L'\\');
  if (!last) return false;
  *last = 0;
  const wchar_t* segment = last + 1;
  wchar_t* prefixEnd = std::wcsrchr(u, L'\\');
  if (!prefixEnd) return false;
  *prefixEnd = 0;
  size_t need = std::wcslen(u) + 5 + std::wcslen(segment);
  // Equality fails too, since the terminator needs the last slot. The caller's text is written
  // only after this check.
  if (need >= kDisplayCapacity) return false;
  FixedWStr<kDisplayCapacity> result;
  if (!result.assign(u) || !result.append(kEllipsis) || !result.append(segment)) return false;
  std::memcpy(text, result.c_str(), (result.length() + 1) * sizeof(wchar_t));
  return true;
}

int PathTextLeft(int width, int maxWidth, int span) {
  int w = width < maxWidth ? width : maxWidth;
  return (span - w) / 2;
}

int ChangePathButtonX(int width, int maxWidth, int span, int gap) {
  return PathTextLeft(width, maxWidth, span) + (width < maxWidth ? width : maxWidth) + gap;
}

float FreeMegabytesFromBytes(uint32_t high, uint32_t low) {
  // One unit of the high half is 2^32 bytes, which is 4096 times 2^20.
  return static_cast<float>(high) * 4096.0f + static_cast<float>(low) / 1048576.0f;
}

size_t FreeSpaceFolderLength(const wchar_t* path) {
  if (!path) return 0;
  size_t end = 0;
  while (path[end]) ++end;
  auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  while (end > 0 && separator(path[end - 1])) --end;
  while (end > 0 && !separator(path[end - 1])) --end;
  return end;
}

bool HasIllegalPathCharacters(const char* path) {
  if (!path) return false;
  for (size_t i = 0; path[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // A lead byte right before the terminator is not skipped as a pair, or the loop would step
    // past the end of the string.
    if (c >= 0x81 && c <= 0xFE && path[i + 1]) {
      ++i;  // the next byte belongs to this character
      continue;
    }
    // A control character (a pasted tab) is no file name's, wherever it stands.
    if (c < 0x20) return true;
    // Lets the colon of a "D:\" prefix through.
    if (i < 3) continue;
    switch (c) {
      case '/': case '*': case ':': case '?': case '|': case '<': case '>': case '"':
        return true;
      default:
        break;
    }
  }
  return false;
}

intptr_t PackWindowPosition(int left, int top) {
  // The unsigned casts keep a negative top from overwriting the left half: -8 and -1 pack to
  // 0xFFF8FFFF.
  return static_cast<intptr_t>((static_cast<uint32_t>(left) << 16) |
                               (static_cast<uint32_t>(top) & 0xFFFF));
}

void UnpackWindowPosition(intptr_t packed, int* x, int* y) {
  *x = static_cast<int>(static_cast<int32_t>(packed) >> 16);
  *y = static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFF)));
}

int ClickedControl(const ReleaseFacts& facts) {
  if (!facts.notification || facts.onWindowItself || !facts.takesClicks) return 0;
  if (facts.pressedControl == 0 || facts.value != facts.pressedControl) return 0;
  return facts.pressedControl;
}

ProgressAnimation::Tick ProgressAnimation::Step(bool installDone) {
  Tick tick{false, percent, false};
  if (finished) return tick;
  animX += 1.6;
  animUnits = static_cast<int>(animX * 100 / 160);
  if (animUnits == 284 && !installDone) {
    // Taking the step back makes the next tick arrive at 284 again, while the runner's frames keep
    // changing below.
    animX -= 1.6;  // hold at 94 % until the worker is done
  } else {
    int value = animUnits == 284 ? 284 / 3 : animUnits > 300 ? 100 : animUnits / 3;
    // The percentage never goes back.
    if (value > percent) percent = value;
    tick.setPercent = true;
    tick.percent = percent;
  }
  if (animUnits % 4 == 0) runnerFrame = (runnerFrame + 1) % 3;
  // Without a hold, this is true at units 8, 20, 32 and so on; at 8 the runner moves to 12.8 + 31,
  // cut to 43.
  if (runnerFrame == 0 && animUnits % 4 == 0) {
    runnerX = static_cast<int>(animX + 31);
    // The finish is tested only when the runner moves, so 100 % can be shown some ticks before it.
    if (runnerX > 510) {
      if (installDone) {
        percent = 100;
        finished = true;
        tick.setPercent = true;
        tick.percent = 100;
        tick.finish = true;
        return tick;
      }
      animX -= 1.6;
    }
  }
  return tick;
}
