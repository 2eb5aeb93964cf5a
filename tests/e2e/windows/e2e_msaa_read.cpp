// E2E_MSAA_READ.EXE: reads a window through MSAA as a Windows screen reader
// does, for the end-to-end cases under Wine. It asks oleacc only: the
// window's client object (AccessibleObjectFromWindow), its children
// (AccessibleChildren), and for each its role, name, value and states; and
// the focus, the focused window's client object. One object a line:
//   KIND role="ROLE" name="NAME" value="VALUE" states="STATE,STATE"
// KIND is "client" for the window's own client object, "child" for each of
// its children, "object-focus" for the focus as that object tells it
// (get_accFocus), "focus" for the client object of the window with the
// keyboard focus (GetGUIThreadInfo), as a focus event names it; roles and
// states are worded by oleacc (GetRoleText, GetStateText), texts in UTF-8.
//
//   E2E_MSAA_READ.EXE read TITLE
// waits (10 s at most) until the foreground window is captioned TITLE, and
// reads it; exits 1 where none came.
//   E2E_MSAA_READ.EXE watch TITLE STOP
// prints "watching" once it listens to the program whose window is
// captioned TITLE, and once the file STOP exists, the focus events it
// heard, in the order they came, each as "event-focus" with the object it
// named, read as it came.
//   E2E_MSAA_READ.EXE plain
// reads the system's own windows, made here: a MessageBoxA, and a window of
// STATIC, EDIT and BUTTON controls (an edit before its group box in Z
// order, a hidden button, an edit after its label), so that what the
// system's objects cannot tell is known apart from what the program fails
// to tell; then the kinds of event changes to them raised, as
// "events heard: KIND,KIND".
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length = -1) {
  if (!text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();
  return out;
}

// A BSTR property as UTF-8; empty where the object has none.
template <typename Getter>
std::string Text(Getter get) {
  BSTR value = nullptr;
  if (get(&value) != S_OK || !value) return {};
  std::string out = Utf8(value, static_cast<int>(SysStringLen(value)));
  SysFreeString(value);
  return out;
}

std::string RoleOf(IAccessible* object, const VARIANT& child) {
  VARIANT role;
  VariantInit(&role);
  if (object->get_accRole(child, &role) != S_OK) return "(none)";
  std::string out = "(not a role)";
  if (role.vt == VT_I4) {
    char text[128] = {};
    GetRoleTextA(static_cast<DWORD>(role.lVal), text, sizeof text);
    out = text;
  } else if (role.vt == VT_BSTR) {
    out = Utf8(role.bstrVal, static_cast<int>(SysStringLen(role.bstrVal)));
  }
  VariantClear(&role);
  return out;
}

std::string StatesOf(IAccessible* object, const VARIANT& child) {
  VARIANT state;
  VariantInit(&state);
  if (object->get_accState(child, &state) != S_OK || state.vt != VT_I4) return "(none)";
  std::string out;
  for (DWORD bit = 1; bit != 0 && bit <= STATE_SYSTEM_VALID; bit <<= 1) {
    if (!(static_cast<DWORD>(state.lVal) & bit)) continue;
    char text[128] = {};
    GetStateTextA(bit, text, sizeof text);
    if (!out.empty()) out += ",";
    out += text;
  }
  return out;
}

std::string Line(const char* kind, IAccessible* object, const VARIANT& child) {
  const std::string name = Text([&](BSTR* value) { return object->get_accName(child, value); });
  const std::string value = Text([&](BSTR* value) { return object->get_accValue(child, value); });
  return std::string(kind) + " role=\"" + RoleOf(object, child) + "\" name=\"" + name + "\" value=\"" + value +
         "\" states=\"" + StatesOf(object, child) + "\"";
}

void Print(const char* kind, IAccessible* object, const VARIANT& child) {
  std::printf("%s\n", Line(kind, object, child).c_str());
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

IAccessible* ClientObject(HWND window) {
  IAccessible* object = nullptr;
  if (AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                 reinterpret_cast<void**>(&object)) != S_OK)
    return nullptr;
  return object;
}

// A child window's object is read at its client, as a screen reader reads
// the control it lands on.
void PrintChild(const char* kind, IAccessible* parent, VARIANT& child) {
  if (child.vt == VT_DISPATCH && child.pdispVal) {
    IAccessible* object = nullptr;
    HWND window = nullptr;
    if (child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object)) == S_OK) {
      if (WindowFromAccessibleObject(object, &window) == S_OK && window) {
        if (IAccessible* client = ClientObject(window)) {
          Print(kind, client, Self());
          client->Release();
        }
      } else {
        Print(kind, object, Self());
      }
      object->Release();
    }
  } else if (child.vt == VT_I4) {
    Print(kind, parent, child);
  }
  VariantClear(&child);
}

bool Read(HWND window) {
  IAccessible* client = ClientObject(window);
  if (!client) {
    std::printf("client (no accessible object)\n");
    return false;
  }
  Print("client", client, Self());
  long count = 0;
  if (client->get_accChildCount(&count) != S_OK) count = 0;
  std::vector<VARIANT> children(static_cast<std::size_t>(count > 0 ? count : 0));
  long obtained = 0;
  if (count > 0 && SUCCEEDED(AccessibleChildren(client, 0, count, children.data(), &obtained)))
    for (long index = 0; index < obtained; ++index)
      PrintChild("child", client, children[static_cast<std::size_t>(index)]);
  // The focus as the window's object tells it.
  VARIANT focused;
  VariantInit(&focused);
  if (client->get_accFocus(&focused) == S_OK && focused.vt != VT_EMPTY)
    PrintChild("object-focus", client, focused);
  else
    std::printf("object-focus (none)\n");
  client->Release();

  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) && thread.hwndFocus) {
    if (IAccessible* focus = ClientObject(thread.hwndFocus)) {
      Print("focus", focus, Self());
      focus->Release();
    }
  } else {
    std::printf("focus (none)\n");
  }
  std::fflush(stdout);
  return true;
}

// The events an MSAA client hears (an out-of-context WinEvent hook).

const char* EventName(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_CREATE: return "create";
    case EVENT_OBJECT_DESTROY: return "destroy";
    case EVENT_OBJECT_SHOW: return "show";
    case EVENT_OBJECT_HIDE: return "hide";
    case EVENT_OBJECT_FOCUS: return "focus";
    case EVENT_OBJECT_STATECHANGE: return "state";
    case EVENT_OBJECT_NAMECHANGE: return "name";
    case EVENT_OBJECT_VALUECHANGE: return "value";
    case EVENT_OBJECT_LOCATIONCHANGE: return "location";
    case EVENT_OBJECT_REORDER: return "reorder";
    case EVENT_SYSTEM_FOREGROUND: return "foreground";
    case EVENT_SYSTEM_DIALOGSTART: return "dialog-start";
    case EVENT_SYSTEM_DIALOGEND: return "dialog-end";
  }
  return "other";
}

std::set<std::string> heardKinds;
DWORD watchedThread = 0;
// The watched thread's focus events in the order they came, each with the
// object it names, read at once, as a screen reader speaks it. A reading
// waits for the program, and the next event may come meanwhile, nested:
// each takes its place as it comes.
std::vector<std::string> focusEvents;

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD thread, DWORD) {
  heardKinds.insert(EventName(event));
  if (event != EVENT_OBJECT_FOCUS || !watchedThread || thread != watchedThread) return;
  const std::size_t place = focusEvents.size();
  focusEvents.emplace_back("event-focus (not read)");
  IAccessible* accessible = nullptr;
  VARIANT named;
  VariantInit(&named);
  if (AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child), &accessible, &named) ==
      S_OK) {
    focusEvents[place] = Line("event-focus", accessible, named);
    accessible->Release();
    VariantClear(&named);
  }
}

// Hands the hook what the thread's queue holds, for about the time given.
void Listen(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  MSG message;
  while (GetTickCount() - start < milliseconds) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
}

std::string CaptionOf(HWND window) {
  char caption[512] = {};
  GetWindowTextA(window, caption, sizeof caption);
  return caption;
}

// Prints the focus events of the program whose window is captioned TITLE,
// heard until the file STOP exists.
int WatchFocus(const std::string& title, const char* stop) {
  HWND window = nullptr;
  for (int tries = 0; tries < 200 && !window; ++tries, Sleep(50)) window = FindWindowA(nullptr, title.c_str());
  if (!window) return 1;
  watchedThread = GetWindowThreadProcessId(window, nullptr);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Heard, 0, 0, WINEVENT_OUTOFCONTEXT);
  std::printf("watching\n");
  std::fflush(stdout);
  while (GetFileAttributesA(stop) == INVALID_FILE_ATTRIBUTES) Listen(50);
  Listen(200);
  UnhookWinEvent(hook);
  for (const std::string& line : focusEvents) std::printf("%s\n", line.c_str());
  return 0;
}

int ReadForeground(const std::string& title) {
  for (int tries = 0; tries < 200; ++tries) {
    HWND window = GetForegroundWindow();
    if (window && CaptionOf(window) == title) return Read(window) ? 0 : 1;
    Sleep(50);
  }
  HWND window = GetForegroundWindow();
  std::printf("no foreground window \"%s\"; the foreground is \"%s\"\n", title.c_str(),
              window ? CaptionOf(window).c_str() : "");
  return 1;
}

// The system's own windows, made and read here.

DWORD WINAPI ShowPlainBox(void*) {
  MessageBoxA(nullptr, "Plain message text", "Plain box", MB_OK | MB_ICONINFORMATION);
  return 0;
}

HWND WaitForWindow(const char* caption) {
  for (int tries = 0; tries < 200; ++tries) {
    if (HWND window = FindWindowA(nullptr, caption)) return window;
    Sleep(50);
  }
  return nullptr;
}

int ReadPlain() {
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Heard, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  HANDLE thread = CreateThread(nullptr, 0, ShowPlainBox, nullptr, 0, nullptr);
  HWND box = WaitForWindow("Plain box");
  if (!box) return 1;
  std::printf("MessageBoxA\n");
  Read(box);
  PostMessageA(box, WM_CLOSE, 0, 0);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);

  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "PlainWindow";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "PlainWindow", "Plain window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, instance, nullptr);
  auto control = [&](const char* windowClass, const char* text, DWORD style, int top) {
    return CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 10, top, 300, 24, window, nullptr,
                           instance, nullptr);
  };
  // In Z order, first to last, as the program's form has them: an edit
  // with its group box beneath every control, a button, a hidden one; then
  // an edit after its label.
  control("EDIT", "grouped value", WS_TABSTOP | WS_BORDER, 10);
  control("BUTTON", "Plain button", WS_TABSTOP | BS_PUSHBUTTON, 40);
  ShowWindow(control("BUTTON", "Plain hidden", WS_TABSTOP | BS_PUSHBUTTON, 70), SW_HIDE);
  control("STATIC", "Plain label", SS_LEFT, 100);
  HWND labelled = control("EDIT", "labelled value", WS_TABSTOP | WS_BORDER, 130);
  control("BUTTON", "Plain group", BS_GROUPBOX, 0);
  SetFocus(labelled);
  std::printf("Plain window\n");
  Read(window);

  // What a change to each kind of control raises on Windows: a value, a
  // name, a hidden window, a state, a place.
  SetWindowTextA(labelled, "changed value");
  SetWindowTextA(FindWindowExA(window, nullptr, "STATIC", nullptr), "Changed label");
  HWND button = FindWindowExA(window, nullptr, "BUTTON", "Plain button");
  ShowWindow(button, SW_HIDE);
  EnableWindow(button, FALSE);
  MoveWindow(labelled, 20, 140, 200, 24, TRUE);
  DestroyWindow(window);
  Listen(300);
  UnhookWinEvent(hook);
  std::string kinds;
  for (const std::string& kind : heardKinds) kinds += (kinds.empty() ? "" : ",") + kind;
  std::printf("events heard: %s\n", kinds.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CoInitialize(nullptr);
  int code = 2;
  if (argc == 3 && std::string(argv[1]) == "read")
    code = ReadForeground(argv[2]);
  else if (argc == 2 && std::string(argv[1]) == "plain")
    code = ReadPlain();
  else if (argc == 4 && std::string(argv[1]) == "watch")
    code = WatchFocus(argv[2], argv[3]);
  else
    std::fprintf(stderr, "usage: E2E_MSAA_READ.EXE read TITLE | watch TITLE STOP_FILE | plain\n");
  CoUninitialize();
  return code;
}
