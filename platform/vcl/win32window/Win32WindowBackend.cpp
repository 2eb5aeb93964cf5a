#include "platform/vcl/win32window/Win32WindowBackend.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "platform/vcl/CarriedFaceFiles.h"
#include "platform/vcl/win32window/Win32Window.h"

namespace vcl::win32window {
namespace {

bool quitRequested = false;
HICON applicationIcon = nullptr;
// Read for what the windows' accessible objects tell beyond the system's;
// MSAA's own requests go to the system's objects, so nothing is queued on it.
const AccessibleTree* accessibility = nullptr;
// The carried faces are installed: the faces the resource names are theirs.
bool carriedFaces = false;

bool Contains(std::string_view text, std::string_view word) {
  std::string lower(text);
  if (!lower.empty()) CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
  return lower.find(word) != std::string::npos;
}

const char* FaceFor(const std::string& name) {
  const char* sans = carriedFaces ? "Kestu Sans" : "Arial";
  // "MS Sans Serif" holds "serif" too: the sans test comes first.
  if (Contains(name, "sans") || Contains(name, "arial") || Contains(name, "helvetica")) return sans;
  if (Contains(name, "courier") || Contains(name, "mono")) return "Courier New";
  if (Contains(name, "times") || Contains(name, "serif") || Contains(name, "roman"))
    return carriedFaces ? "Kestu Serif" : "Times New Roman";
  return sans;
}

// Installs the carried faces for this process alone (nothing is written to
// the system's font folder); true where every one was taken.
bool InstallCarriedFaces() {
  for (const CarriedFace& face : CarriedFaceFiles()) {
    DWORD installed = 0;
    if (!AddFontMemResourceEx(const_cast<unsigned char*>(face.Data), static_cast<DWORD>(face.Size), nullptr,
                              &installed) ||
        installed == 0)
      return false;
  }
  return true;
}

}  // namespace

COLORREF ToColorRef(TColor color) {
  // A system colour's low byte is the system's own colour index.
  if (IsSystemColor(color)) return GetSysColor(static_cast<int>(color & 0xFF));
  return RGB(RedOf(color), GreenOf(color), BlueOf(color));
}

const AccessibleTree* AttachedAccessibility() { return accessibility; }

int Scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

bool RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background, HICON icon, HICON smallIcon) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = background;
  windowClass.hIcon = icon;
  windowClass.hIconSm = smallIcon;
  windowClass.lpszClassName = name;
  return RegisterClassExA(&windowClass) != 0;
}

HFONT CreateScaledFont(const TFont& font, double scale) {
  // A negative height is the character height without internal leading, as CreateFont takes it.
  return CreateFontA(Scaled(font.Height, scale), 0, 0, 0, font.Style == FontStyle::Bold ? FW_BOLD : FW_NORMAL, FALSE,
                     FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, FaceFor(font.Name));
}

int SystemPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixelsPerInch > 0 ? pixelsPerInch : 96;
}

int MonitorPixelsPerInch(HWND window) {
  // GetDpiForWindow is Windows 10's and in user32, which the program has
  // loaded; GetDpiForMonitor is Windows 8.1's and needs shcore.dll. Both are
  // looked up, so that Windows 7 runs the program.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const DpiForWindow dpiForWindow = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (window && dpiForWindow)
    if (const UINT pixelsPerInch = dpiForWindow(window); pixelsPerInch > 0) return static_cast<int>(pixelsPerInch);
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const DpiForMonitor dpiForMonitor = [] {
    HMODULE library = LoadLibraryA("shcore.dll");
    return library ? reinterpret_cast<DpiForMonitor>(reinterpret_cast<void*>(GetProcAddress(library, "GetDpiForMonitor")))
                   : nullptr;
  }();
  if (dpiForMonitor) {
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (dpiForMonitor(monitor, 0 /* effective */, &x, &y) == S_OK && y > 0) return static_cast<int>(y);
  }
  return SystemPixelsPerInch();
}

bool HandleFormKey(MSG& message) {
  if (message.message != WM_KEYDOWN || (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE)) return false;
  if (!IsFormWindow(GetAncestor(message.hwnd, GA_ROOT))) return false;
  // The form has no default and no cancel button: only a focused button takes Return.
  HWND focus = GetFocus();
  char windowClass[16] = {};
  GetClassNameA(focus, windowClass, sizeof windowClass);
  const bool onButton = lstrcmpiA(windowClass, "BUTTON") == 0;
  if (message.wParam == VK_RETURN && onButton) SendMessageA(focus, BM_CLICK, 0, 0);
  return true;
}

// The layout was made for Times New Roman and MS Sans Serif metrics: the
// window draws with the carried faces of those metrics, else with the
// system's Times New Roman and Arial.
Win32WindowBackend::Win32WindowBackend() { carriedFaces = InstallCarriedFaces(); }

Win32WindowBackend::~Win32WindowBackend() {
  if (applicationIcon) DestroyIcon(applicationIcon);
  applicationIcon = nullptr;
}

std::unique_ptr<FormPeer> Win32WindowBackend::CreateForm(const std::string& name, FormEvents& events) {
  return MakeFormPeer(name, events);
}

std::unique_ptr<ButtonPeer> Win32WindowBackend::CreateButton(ContainerPeer& parent, const std::string& name,
                                                             ButtonEvents& events) {
  return MakeButtonPeer(parent, name, events);
}

std::unique_ptr<GroupBoxPeer> Win32WindowBackend::CreateGroupBox(ContainerPeer& parent, const std::string& name) {
  return MakeGroupBoxPeer(parent, name);
}

std::unique_ptr<EditPeer> Win32WindowBackend::CreateEdit(ContainerPeer& parent, const std::string& name,
                                                         EditEvents& events) {
  return MakeEditPeer(parent, name, events);
}

ModalResult Win32WindowBackend::ShowDialog(const DialogRequest& request) {
  return RunModalDialog(request, quitRequested);
}

void Win32WindowBackend::RunMessageLoop() {
  MSG message;
  while (!quitRequested) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    if (HandleFormKey(message)) continue;
    // Tab, the arrow keys and Alt with a mnemonic move across the form's controls.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root && IsFormWindow(root) && IsDialogMessageA(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Win32WindowBackend::AttachAccessibility(AccessibleTree& tree) { accessibility = &tree; }

void Win32WindowBackend::DetachAccessibility() { accessibility = nullptr; }

void Win32WindowBackend::Quit() { quitRequested = true; }

void Win32WindowBackend::Beep(unsigned int soundType) { MessageBeep(soundType); }

void Win32WindowBackend::SetApplicationTitle(const std::string&) {
  // The forms' captions name the program in the task bar; the title only heads dialogs.
}

void Win32WindowBackend::SetApplicationIcon(const IconImage& icon) {
  if (icon.Width <= 0 || icon.Height <= 0 ||
      icon.Pixels.size() != static_cast<std::size_t>(icon.Width) * static_cast<std::size_t>(icon.Height))
    return;
  // A top-down 32-bit colour bitmap with alpha (0xAARRGGBB is its BGRA byte order) and an empty mask.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = icon.Width;
  header.bV5Height = -icon.Height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return;
  std::copy(icon.Pixels.begin(), icon.Pixels.end(), static_cast<std::uint32_t*>(bits));
  const std::vector<std::uint8_t> maskBits(static_cast<std::size_t>((icon.Width + 15) / 16 * 2 * icon.Height), 0);
  HBITMAP mask = CreateBitmap(icon.Width, icon.Height, 1, 1, maskBits.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON made = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  if (!made) return;
  SetFormsIcon(made);
  if (applicationIcon && !IsFormClassIcon(applicationIcon)) DestroyIcon(applicationIcon);
  applicationIcon = made;
}

}  // namespace vcl::win32window
