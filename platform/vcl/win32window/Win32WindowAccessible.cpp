// A window's client object for MSAA clients (WM_GETOBJECT): the system's
// own object (CreateStdAccessibleObject), which reads the window as it is,
// with the name or role the program knows and the system cannot (an edit
// named by its group box, a dialog window of the program's own class).
//
// oleacc.dll and oleaut32.dll are loaded from the system folder at the first
// request, never by bare name, so that a DLL beside SETUP.EXE on the medium
// is never taken for them; where they are missing the system answers alone.
#include <oleacc.h>

#include <new>
#include <string>

#include "platform/vcl/win32window/Win32Window.h"

namespace vcl::win32window {
namespace {

using CreateStdAccessibleObjectCall = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using LresultFromObjectCall = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using SysAllocStringLenCall = BSTR(WINAPI*)(const OLECHAR*, UINT);

// Builds the full path from the system folder's name and loads the library by that path; returns
// nullptr where the folder's name cannot be had.
HMODULE LoadSystemLibrary(const char* name) {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  // GetSystemDirectoryA returns 0 on failure, and the size it needs when the buffer is too small,
  // so a length of MAX_PATH or more means no name was written.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::string path = std::string(folder, length) + "\\" + name;
  // Its own imports are looked for in the system folder too.
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Goes through void* to turn GetProcAddress's FARPROC into the wanted signature; a null library
// gives a null call, which Complete then reports.
template <typename Call>
Call Lookup(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// The three entries taken from oleacc.dll and oleaut32.dll; any of them is null where its library
// or its export was not found.
struct SystemCalls {
  CreateStdAccessibleObjectCall CreateStdAccessibleObject = nullptr;
  LresultFromObjectCall LresultFromObject = nullptr;
  SysAllocStringLenCall SysAllocStringLen = nullptr;

  bool Complete() const { return CreateStdAccessibleObject && LresultFromObject && SysAllocStringLen; }

  // The function-local static loads once, at the first call, and nothing here frees the libraries,
  // so the pointers stay valid for the rest of the process.
  static const SystemCalls& Get() {
    static const SystemCalls calls = [] {
      SystemCalls loaded;
      HMODULE oleacc = LoadSystemLibrary("oleacc.dll");
      HMODULE oleaut32 = LoadSystemLibrary("oleaut32.dll");
      loaded.CreateStdAccessibleObject = Lookup<CreateStdAccessibleObjectCall>(oleacc, "CreateStdAccessibleObject");
      loaded.LresultFromObject = Lookup<LresultFromObjectCall>(oleacc, "LresultFromObject");
      loaded.SysAllocStringLen = Lookup<SysAllocStringLenCall>(oleaut32, "SysAllocStringLen");
      return loaded;
    }();
    return calls;
  }
};

// True only for a VT_I4 child id equal to CHILDID_SELF, that is, the object itself rather than one
// of its children.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Measures the UTF-16 length first, then converts into a string of that size; where the length
// comes back as zero the string stays empty and the second call writes nothing.
std::wstring Wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// The system's client object of the window, every call passed to it but the
// name or the role of the object itself where the program gives one.
class ClientObject final : public IAccessible, public IOleWindow {
 public:
  // Takes its own reference on the system object, so the caller still releases the reference it
  // holds; hasName_ keeps an empty given name apart from no name at all.
  ClientObject(IAccessible* system, HWND window, const AccessibleAnswer& answer)
      : system_(system), window_(window), hasName_(answer.Name.has_value()), name_(Wide(answer.Name.value_or(""))),
        role_(answer.Role) {
    system_->AddRef();
  }
  ClientObject(const ClientObject&) = delete;
  ClientObject& operator=(const ClientObject&) = delete;

  // IUnknown. The children's enumeration is the system object's own.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown and IDispatch both resolve to the IAccessible base, so every query for IUnknown
    // yields the same pointer, as COM identity requires.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) || IsEqualIID(id, IID_IAccessible))
      *object = static_cast<IAccessible*>(this);
    else if (IsEqualIID(id, IID_IOleWindow))
      *object = static_cast<IOleWindow*>(this);
    else if (IsEqualIID(id, IID_IEnumVARIANT))
      return system_->QueryInterface(id, object);
    else
      return E_NOINTERFACE;
    // One reference for each interface this object hands out itself, given back through Release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  // The counts are interlocked so that concurrent AddRef and Release calls stay exact; with the
  // destructor private, Release reaching zero is the only way the object is destroyed.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IOleWindow: WindowFromAccessibleObject asks it.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch: MSAA clients call the interface itself.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // Only the object's own name is replaced; children, and an object given no name, get the
    // system's answer, null pointer included.
    if (!hasName_ || !IsSelf(child)) return system_->get_accName(child, name);
    if (!name) return E_POINTER;
    *name = SystemCalls::Get().SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
    // A null BSTR from the allocator is reported as E_OUTOFMEMORY; any other BSTR belongs to the
    // caller, who frees it.
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // A role of 0 leaves the system's answer. The dialog, for example, passes ROLE_SYSTEM_DIALOG,
    // so asking for CHILDID_SELF's role yields that value rather than the role the system gives
    // the window's class.
    if (role_ == 0 || !IsSelf(child)) return system_->get_accRole(child, role);
    if (!role) return E_POINTER;
    role->vt = VT_I4;
    role->lVal = role_;
    return S_OK;
  }
  // Every remaining call is forwarded unchanged, so parent, children, location, state, navigation
  // and actions come from the system object, which reads the window as it is now.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return system_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return system_->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return system_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return system_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return system_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return system_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return system_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return system_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return system_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return system_->get_accFocus(focus); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return system_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return system_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return system_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return system_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return system_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return system_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return system_->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return system_->put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return system_->put_accValue(child, value);
  }

 private:
  // Private so that only Release can destroy the object; it drops the reference the constructor
  // took on the system object.
  ~ClientObject() { system_->Release(); }

  IAccessible* system_;
  HWND window_;
  bool hasName_;
  std::wstring name_;
  LONG role_;
  // Starts at 1 for the creator's reference, which AnswerAccessibleObject gives back once the
  // object has been handed to LresultFromObject.
  LONG references_ = 1;
};

}  // namespace

// Wraps the system's client object and returns LresultFromObject's answer for it; every failure
// returns 0, and the caller then leaves the message to its default handling.
LRESULT AnswerAccessibleObject(HWND window, WPARAM flags, LPARAM objectId, const AccessibleAnswer& answer) noexcept {
  // Only the low 32 bits are compared, as a LONG, so the negative OBJID_CLIENT matches however the
  // id was widened into LPARAM.
  if (static_cast<LONG>(objectId) != OBJID_CLIENT) return 0;
  try {
    const SystemCalls& calls = SystemCalls::Get();
    // Where a library or any of its entries is missing, nothing is wrapped and the system answers
    // alone.
    if (!calls.Complete()) return 0;
    IAccessible* system = nullptr;
    // A result other than S_OK, or S_OK with no object, gives up in the same way.
    if (calls.CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&system)) !=
            S_OK ||
        !system)
      return 0;
    // The wrapper takes its own reference on the system object, which is why the reference from
    // its creation can be dropped on the next line.
    ClientObject* object = new (std::nothrow) ClientObject(system, window, answer);
    system->Release();
    if (!object) return 0;
    // LresultFromObject keeps its own reference for the client, so the creator's reference is
    // released just after; where the call failed, that release destroys the object.
    const LRESULT result = calls.LresultFromObject(IID_IAccessible, flags, static_cast<IAccessible*>(object));
    object->Release();
    // A failure is an HRESULT: the window's own procedure answers instead.
    return result > 0 ? result : 0;
  } catch (...) {
    // std::nothrow covers only the allocation: an exception from the constructor's string
    // conversion still propagates and ends here as 0, since nothing may leave this noexcept
    // function.
    return 0;
  }
}

}  // namespace vcl::win32window
