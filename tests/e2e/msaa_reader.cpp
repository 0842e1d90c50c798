/*
 * Reads a window's MSAA object as JSON or as bare state bits, or triggers its default action. Each
 * entry point gets its IAccessible from AccessibleOf, addresses the object itself through Self,
 * and releases it before returning. Once the object is found, a property that goes unanswered
 * becomes a placeholder and the rest is still reported.
 */
#include "msaa_reader.h"

#include <oleacc.h>

#include "json_quote.h"

namespace {

// A non-null return carries a reference that the caller must release.
IAccessible* AccessibleOf(HWND window, LONG objectId, HRESULT* result) {
  IAccessible* acc = nullptr;
  HRESULT hr = AccessibleObjectFromWindow(window, static_cast<DWORD>(objectId),
                                          __uuidof(IAccessible), reinterpret_cast<void**>(&acc));
  // Success without an object becomes a failure, so AccessibleJson never reports hr 0 with no
  // properties.
  if (SUCCEEDED(hr) && !acc) hr = E_NOINTERFACE;
  if (result) *result = hr;
  return SUCCEEDED(hr) ? acc : nullptr;
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

std::string Utf8(const wchar_t* text) {
  char buf[4096];
  // Length -1 makes n include the terminator: "OK" gives n = 3 and keeps 2 bytes.
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, sizeof(buf), nullptr, nullptr);
  // A text too long for the buffer reads as none; no control here says that much.
  return n > 0 ? std::string(buf, static_cast<size_t>(n - 1)) : std::string();
}

// Text of an accessible property, quoted; "" for none, null text or an error.
template <typename Getter>
std::string AccText(Getter get) {
  BSTR text = nullptr;
  HRESULT hr = get(&text);
  std::string s = SUCCEEDED(hr) && text ? Utf8(text) : std::string();
  // The getter's BSTR belongs to the caller; freeing null is harmless, so every path ends here.
  SysFreeString(text);
  return JsonQuote(s);
}

// A role answered as a string (VT_BSTR) also gives -1.
long NumberOf(const VARIANT& v) { return v.vt == VT_I4 ? v.lVal : -1; }

}  // namespace

std::string AccessibleJson(HWND window, LONG objectId) {
  HRESULT hr = S_OK;
  IAccessible* acc = AccessibleOf(window, objectId, &hr);
  if (!acc) return "{\"hr\":" + std::to_string(static_cast<long>(hr)) + "}";
  VARIANT self = Self(), role, state;
  VariantInit(&role);
  VariantInit(&state);
  // An unanswered role or state stays VT_EMPTY and reads as -1.
  acc->get_accRole(self, &role);
  acc->get_accState(self, &state);
  long l = 0, t = 0, cx = 0, cy = 0;
  // This yields width and height, so l = 10 and cx = 80 are written as left 10, right 90.
  acc->accLocation(&l, &t, &cx, &cy, self);
  std::string s =
      "{\"hr\":0,\"name\":" + AccText([&](BSTR* b) { return acc->get_accName(self, b); }) +
      ",\"role\":" + std::to_string(NumberOf(role)) +
      ",\"state\":" + std::to_string(NumberOf(state)) +
      ",\"action\":" + AccText([&](BSTR* b) { return acc->get_accDefaultAction(self, b); }) +
      ",\"value\":" + AccText([&](BSTR* b) { return acc->get_accValue(self, b); }) +
      ",\"description\":" +
      AccText([&](BSTR* b) { return acc->get_accDescription(self, b); }) +
      ",\"location\":[" + std::to_string(l) + "," + std::to_string(t) + "," +
      std::to_string(l + cx) + "," + std::to_string(t + cy) + "]}";
  VariantClear(&role);
  VariantClear(&state);
  acc->Release();
  return s;
}

long AccessibleState(HWND window) {
  IAccessible* acc = AccessibleOf(window, OBJID_CLIENT, nullptr);
  if (!acc) return -1;
  VARIANT state;
  VariantInit(&state);
  acc->get_accState(Self(), &state);
  acc->Release();
  // Must precede VariantClear, which resets the type to VT_EMPTY and would make this -1.
  long bits = NumberOf(state);
  VariantClear(&state);
  return bits;
}

bool AccessibleDoDefaultAction(HWND window, HRESULT* result) {
  *result = E_NOINTERFACE;
  // The lookup's own error code is dropped; the caller sees the E_NOINTERFACE set above.
  IAccessible* acc = AccessibleOf(window, OBJID_CLIENT, nullptr);
  if (!acc) return false;
  *result = acc->accDoDefaultAction(Self());
  acc->Release();
  return true;
}
