/*
 * Gives screen readers an object for the installer's own controls and puts a name on system
 * controls. AnswerGetObject wraps a control's window in a ControlAccessible, and Answer turns that
 * object into the LRESULT of WM_GETOBJECT through oleacc. The object holds only the window handle:
 * names, values and states are read anew from the control with kDescribeAccessible at each
 * question. For a system control, LabelSystemControl subclasses the window, and
 * LabelledControlProc then wraps the system's object so that only its name changes. The Announce
 * functions tell listeners that something has to be read again.
 */
#include "controls/accessible.h"

#include <oleacc.h>

#include <new>

#include "base/system_library.h"
#include "generated/controls/skin_images.h"

namespace {

// Role, default action and fixed states of each control kind.
struct KindTraits {
  ControlKind kind;
  LONG role;
  // A non-null action also marks the kind as clickable: get_accState reports unavailability and
  // accDoDefaultAction clicks only for such kinds.
  const wchar_t* action;         // null: no default action
  // Only the check box has one: unchecked it offers 选中, checked 清除. With null here, action serves
  // both states.
  const wchar_t* actionChecked;  // the action while checked, when it differs
  LONG states;
};

constexpr KindTraits kKinds[] = {
    {ControlKind::kPictureButton, ROLE_SYSTEM_PUSHBUTTON, L"按下", nullptr, 0},
    {ControlKind::kCheckBox, ROLE_SYSTEM_CHECKBUTTON, L"选中", L"清除", 0},
    {ControlKind::kLink, ROLE_SYSTEM_LINK, L"跳转", nullptr, STATE_SYSTEM_LINKED},
    {ControlKind::kPicture, ROLE_SYSTEM_GRAPHIC, nullptr, nullptr, STATE_SYSTEM_READONLY},
    {ControlKind::kPercent, ROLE_SYSTEM_PROGRESSBAR, nullptr, nullptr, STATE_SYSTEM_READONLY},
};

const KindTraits& TraitsOf(ControlKind kind) {
  for (const KindTraits& traits : kKinds)
    if (traits.kind == kind) return traits;
  // A kind without a row is treated as a plain picture. Index 3 is the kPicture row, so inserting
  // or moving rows before it changes this fallback.
  return kKinds[3];
}

// oleacc answers WM_GETOBJECT with a reference a reader's process can use, and
// builds the system's objects of its own controls. Taken from the system folder
// only, like every DLL loaded at run time; loaded on the first question a
// reader asks, so a run without a reader never loads it.
struct Oleacc {
  using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
  // Either pointer stays null when the DLL or its export is missing, so callers test the one they
  // need before calling it.
  LresultFromObjectFn lresultFromObject = nullptr;
  CreateStdAccessibleObjectFn createStdAccessibleObject = nullptr;
};

const Oleacc& OleaccFunctions() {
  // A function-local static is initialised once, even with several threads asking. A failed load
  // is kept too and not tried again. The module is never freed, since the pointers stay in use
  // until the process ends.
  static const Oleacc functions = [] {
    Oleacc f;
    HMODULE module = LoadSystemLibrary(L"oleacc.dll");
    f.lresultFromObject = GetProc<Oleacc::LresultFromObjectFn>(module, "LresultFromObject");
    f.createStdAccessibleObject =
        GetProc<Oleacc::CreateStdAccessibleObjectFn>(module, "CreateStdAccessibleObject");
    return f;
  }();
  return functions;
}

// The controls have no child elements, so CHILDID_SELF is the only child id they answer for.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Null or empty text becomes S_FALSE with a null string, the IAccessible way of saying there is
// none. Otherwise the caller owns the new BSTR and frees it.
HRESULT ReturnText(const wchar_t* text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!text || !*text) return S_FALSE;
  *out = SysAllocString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Disabled itself, or its window is (a modal dialog stands over it).
bool Disabled(HWND control) {
  // IsWindowEnabled looks at one window's own style: a child of a disabled top-level window still
  // counts as enabled, so the root is asked as well.
  HWND root = GetAncestor(control, GA_ROOT);
  return !IsWindowEnabled(control) || (root && !IsWindowEnabled(root));
}

// IsWindowVisible takes the parents into account, so a control on a hidden page is out of reach
// too.
bool MouseCannotReach(HWND control) { return !IsWindowVisible(control) || Disabled(control); }

// The messages a left click on the control's centre delivers, in their order.
void ClickLikeMouse(HWND control) {
  RECT client = {};
  GetClientRect(control, &client);
  // A client rectangle starts at 0,0, so right and bottom are its width and height: 80 by 24 gives
  // the centre 40,12.
  POINT centre = {client.right / 2, client.bottom / 2};
  HWND parent = GetParent(control);
  POINT inParent = centre;
  MapWindowPoints(control, parent, &inParent, 1);
  // With a real click the system itself notifies the parent, in the parent's coordinates; posted
  // button messages do not cause that, so it is posted by hand and first. All three are posted
  // rather than sent, so the reader's call returns without waiting for whatever the click starts.
  PostMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, GetDlgCtrlID(control)),
               MAKELPARAM(inParent.x, inParent.y));
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
}

// The parts of IAccessible no control of ours has: IDispatch (readers use the
// vtable), children, keyboard focus, selection, help.
class AccessibleBase : public IAccessible {
 public:
  // Virtual because Release deletes through this base, and LabelledAccessible has a reference of
  // its own to give back.
  virtual ~AccessibleBase() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is taken from the interlocked result, because refs_ may no longer be read once the
    // object is deleted.
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

 private:
  // Starts at the creator's own reference, which Answer releases.
  LONG refs_ = 1;
};

// A reader can keep this object after the window is gone. No window data is cached, and questions
// that need the window then answer CO_E_OBJNOTCONNECTED.
class ControlAccessible final : public AccessibleBase {
 public:
  explicit ControlAccessible(HWND control) : control_(control) {}

  // The parent of the client object is the system's object for the same window (OBJID_WINDOW). If
  // it cannot be made, the answer is S_FALSE and a null parent.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!IsWindow(control_)) return CO_E_OBJNOTCONNECTED;
    const Oleacc& oleacc = OleaccFunctions();
    if (!oleacc.createStdAccessibleObject) return S_FALSE;
    HRESULT hr = oleacc.createStdAccessibleObject(control_, OBJID_WINDOW, __uuidof(IDispatch),
                                                  reinterpret_cast<void**>(parent));
    return SUCCEEDED(hr) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    if (child) *child = nullptr;
    return E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    AccessibleFacts facts;
    HRESULT hr = Read(child, facts);
    return FAILED(hr) ? hr : ReturnText(facts.name.c_str(), name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    AccessibleFacts facts;
    HRESULT hr = Read(child, facts);
    return FAILED(hr) ? hr : ReturnText(facts.value.c_str(), value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    AccessibleFacts facts;
    HRESULT hr = Read(child, facts);
    return FAILED(hr) ? hr : ReturnText(facts.description.c_str(), description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    VariantInit(role);
    AccessibleFacts facts;
    HRESULT hr = Read(child, facts);
    if (FAILED(hr)) return hr;
    role->vt = VT_I4;
    role->lVal = TraitsOf(facts.kind).role;
    return S_OK;
  }
  // Adds the live bits to the kind's fixed ones. A hidden kPicture gives READONLY and INVISIBLE,
  // but never UNAVAILABLE, since its row has no action.
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    AccessibleFacts facts;
    HRESULT hr = Read(child, facts);
    if (FAILED(hr)) return hr;
    const KindTraits& traits = TraitsOf(facts.kind);
    LONG bits = traits.states;
    if (facts.checked) bits |= STATE_SYSTEM_CHECKED;
    if (!IsWindowVisible(control_)) bits |= STATE_SYSTEM_INVISIBLE;
    // What can be clicked is unavailable wherever a click does nothing: the
    // window is disabled under a modal dialog, or busy, or leaving.
    if (traits.action &&
        (Disabled(control_) || SendMessageW(GetParent(control_), kTakesNoInputQuery, 0, 0)))
      bits |= STATE_SYSTEM_UNAVAILABLE;
    state->vt = VT_I4;
    state->lVal = bits;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    return ReturnText(nullptr, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    return ReturnText(nullptr, shortcut);
  }
  // The controls never take the keyboard focus.
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    VariantInit(selection);
    return S_FALSE;
  }
  // For kinds without an action ReturnText gets null and answers S_FALSE.
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    AccessibleFacts facts;
    HRESULT hr = Read(child, facts);
    if (FAILED(hr)) return hr;
    const KindTraits& traits = TraitsOf(facts.kind);
    return ReturnText(facts.checked && traits.actionChecked ? traits.actionChecked : traits.action,
                      action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  // Screen coordinates, with sizes instead of the far edges: left 100 and right 180 give a width
  // of 80. The outputs are zeroed first, so a failure leaves no stale numbers.
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    if (!IsSelf(child)) return E_INVALIDARG;
    RECT place = {};
    if (!GetWindowRect(control_, &place)) return CO_E_OBJNOTCONNECTED;
    *left = place.left;
    *top = place.top;
    *width = place.right - place.left;
    *height = place.bottom - place.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override {
    if (end) VariantInit(end);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    VariantInit(hit);
    RECT place = {};
    if (!GetWindowRect(control_, &place)) return CO_E_OBJNOTCONNECTED;
    // PtInRect leaves out the right and bottom edges: in a window from 100 to 180, x 179 hits and
    // 180 does not. A miss returns S_FALSE with an empty variant.
    if (!PtInRect(&place, POINT{x, y})) return S_FALSE;
    hit->vt = VT_I4;
    hit->lVal = CHILDID_SELF;
    return S_OK;
  }
  // S_OK means the click was posted, not that the control has already acted on it.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    AccessibleFacts facts;
    HRESULT hr = Read(child, facts);
    if (FAILED(hr)) return hr;
    if (!TraitsOf(facts.kind).action) return DISP_E_MEMBERNOTFOUND;
    // Where the mouse cannot click (hidden, or under a modal dialog) neither can a reader.
    if (MouseCannotReach(control_)) return E_FAIL;
    ClickLikeMouse(control_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

 private:
  // Fills facts by asking the control itself. SendMessageW returns only once the control has
  // answered, so the caller's local can be passed by address. A zero answer counts as a window
  // that is gone.
  HRESULT Read(const VARIANT& child, AccessibleFacts& facts) const {
    if (!IsSelf(child)) return E_INVALIDARG;
    if (!IsWindow(control_) ||
        !SendMessageW(control_, kDescribeAccessible, 0, reinterpret_cast<LPARAM>(&facts)))
      return CO_E_OBJNOTCONNECTED;
    return S_OK;
  }

  HWND control_;
};

// The system's object of a system control with a name of ours: every other
// question goes to the system's object.
class LabelledAccessible final : public AccessibleBase {
 public:
  // Takes over the caller's reference to inner without an AddRef; the destructor releases it.
  LabelledAccessible(IAccessible* inner, const wchar_t* name) : inner_(inner), name_(name) {}
  ~LabelledAccessible() override { inner_->Release(); }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // Only the control itself is renamed; its child elements keep the names the system gives them.
    return IsSelf(child) ? ReturnText(name_, name) : inner_->get_accName(child, name);
  }

  // From here on arguments and results pass through unchanged, because the base's answers for a
  // control without children, focus or help do not fit a system control.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return inner_->get_accParent(p); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* n) override { return inner_->get_accChildCount(n); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT c, IDispatch** p) override {
    return inner_->get_accChild(c, p);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT c, BSTR* v) override { return inner_->get_accValue(c, v); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT c, BSTR* d) override {
    return inner_->get_accDescription(c, d);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT c, VARIANT* r) override { return inner_->get_accRole(c, r); }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT c, VARIANT* s) override {
    return inner_->get_accState(c, s);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT c, BSTR* h) override { return inner_->get_accHelp(c, h); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT c, long* t) override {
    return inner_->get_accHelpTopic(f, c, t);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT c, BSTR* k) override {
    return inner_->get_accKeyboardShortcut(c, k);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* f) override { return inner_->get_accFocus(f); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* s) override { return inner_->get_accSelection(s); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT c, BSTR* a) override {
    return inner_->get_accDefaultAction(c, a);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT c) override { return inner_->accSelect(flags, c); }
  HRESULT STDMETHODCALLTYPE accLocation(long* l, long* t, long* w, long* h, VARIANT c) override {
    return inner_->accLocation(l, t, w, h, c);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* end) override {
    return inner_->accNavigate(dir, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    return inner_->accHitTest(x, y, hit);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT c) override { return inner_->accDoDefaultAction(c); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT c, BSTR n) override { return inner_->put_accName(c, n); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT c, BSTR v) override { return inner_->put_accValue(c, v); }

 private:
  IAccessible* inner_;
  // Not copied: the text has to outlive this object, which a reader may hold for a while.
  const wchar_t* name_;
};

// Object ids are 32-bit and OBJID_CLIENT is negative, so only the low 32 bits are compared; the
// upper half of a 64-bit lParam need not be sign-extended.
bool AsksForClient(LPARAM lParam) { return static_cast<LONG>(lParam) == OBJID_CLIENT; }

// Consumes the caller's reference. LresultFromObject takes its own for the reader, so the release
// comes after it; if it failed, the release destroys the object.
LRESULT Answer(IAccessible* object, WPARAM wParam) {
  const Oleacc& oleacc = OleaccFunctions();
  LRESULT result = oleacc.lresultFromObject
                       ? oleacc.lresultFromObject(__uuidof(IAccessible), wParam, object)
                       : 0;
  object->Release();
  // A failure is an HRESULT, which the asking side takes for one; 0 gives it
  // the system's own object instead.
  return result > 0 ? result : 0;
}

constexpr wchar_t kLabelProperty[] = L"DVAccessibleName";
// Also marks a window as labelled already.
constexpr wchar_t kOldProcProperty[] = L"DVAccessibleProc";

LRESULT CALLBACK LabelledControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto oldProc = reinterpret_cast<WNDPROC>(GetPropW(window, kOldProcProperty));
  // Without the stored procedure there is nothing to forward to.
  if (!oldProc) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_GETOBJECT && AsksForClient(lParam)) {
    const Oleacc& oleacc = OleaccFunctions();
    IAccessible* inner = nullptr;
    const auto* name = static_cast<const wchar_t*>(GetPropW(window, kLabelProperty));
    // If any step fails, the message goes on to the old procedure, and the reader gets the
    // control's usual answer without our name.
    if (name && oleacc.createStdAccessibleObject &&
        SUCCEEDED(oleacc.createStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&inner))) &&
        inner) {
      auto* labelled = new (std::nothrow) LabelledAccessible(inner, name);
      if (labelled) return Answer(labelled, wParam);
      // No LabelledAccessible took over this reference, so it is given back here.
      inner->Release();
    }
  }
  // The last message a window gets: the properties must be removed before it is gone. oldProc is
  // already in a local, so the call below still reaches it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc));
    RemovePropW(window, kOldProcProperty);
    RemovePropW(window, kLabelProperty);
  }
  return CallWindowProcW(oldProc, window, message, wParam, lParam);
}

}  // namespace

// An id that is not in the table gives an empty string, never null.
const wchar_t* PictureWords(int pictureId) {
  // The words drawn into each picture that carries any, from the skin table.
  for (const skin_image::Words& picture : skin_image::kWords)
    if (picture.id == pictureId) return picture.words;
  return L"";
}

// False means the question was for another object or memory ran out, and the caller has to pass
// the message on. True can still come with a result of 0, when oleacc could not supply a
// reference.
bool AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (!AsksForClient(lParam)) return false;
  auto* object = new (std::nothrow) ControlAccessible(control);
  if (!object) return false;
  result = Answer(object, wParam);
  return true;
}

// Call it after the state has changed, as a listener may ask at once. The event names
// OBJID_CLIENT, the one object AnswerGetObject answers for.
void AnnounceStateChange(HWND control) {
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void AnnounceDescriptionChange(HWND control) {
  NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void AnnounceValueChange(HWND control) {
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

// The name is stored as a pointer, so it must live as long as the window and any object made from
// it.
bool LabelSystemControl(HWND control, const wchar_t* name) {
  // Labelling twice would store LabelledControlProc as its own old procedure, and it would then
  // call itself without end.
  if (!control || GetPropW(control, kOldProcProperty)) return false;
  if (!SetPropW(control, kLabelProperty, const_cast<wchar_t*>(name))) return false;
  LONG_PTR oldProc = GetWindowLongPtrW(control, GWLP_WNDPROC);
  // Both properties are in place before the procedure is swapped, since LabelledControlProc looks
  // them up from its first message on. A failure undoes what was set.
  if (!oldProc || !SetPropW(control, kOldProcProperty, reinterpret_cast<HANDLE>(oldProc))) {
    RemovePropW(control, kLabelProperty);
    return false;
  }
  // Returns the previous procedure, known to be non-null here, so zero can only mean failure.
  if (!SetWindowLongPtrW(control, GWLP_WNDPROC,
                         reinterpret_cast<LONG_PTR>(LabelledControlProc))) {
    RemovePropW(control, kOldProcProperty);
    RemovePropW(control, kLabelProperty);
    return false;
  }
  return true;
}
