#include "platform/vcl/headless/SystemBeepCapture.h"

#include <windows.h>

#include <cstring>

namespace vcl::headless {

namespace {

using MessageBeepCall = BOOL(WINAPI*)(UINT);

Backend* capturing = nullptr;
MessageBeepCall systemMessageBeep = nullptr;

BOOL WINAPI CapturedMessageBeep(UINT soundType) {
  if (capturing == nullptr) return systemMessageBeep(soundType);
  capturing->Beep(soundType);
  return TRUE;
}

// The slot of the program's import table through which its code calls
// user32's MessageBeep, or nullptr where it imports none. The class library
// and the program are linked into the program itself, so that one slot
// carries every call they make.
MessageBeepCall* MessageBeepImportSlot() {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* dosHeader = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* ntHeaders = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dosHeader->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = ntHeaders->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name != 0;
       ++module) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), "user32.dll") != 0 ||
        module->OriginalFirstThunk == 0)
      continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "MessageBeep") == 0)
        return reinterpret_cast<MessageBeepCall*>(&slots->u1.Function);
    }
  }
  return nullptr;
}

// Points the import at CapturedMessageBeep, once for the process.
void PatchImport() {
  static const bool patched = [] {
    MessageBeepCall* slot = MessageBeepImportSlot();
    if (slot == nullptr) return false;
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return false;
    systemMessageBeep = *slot;
    *slot = CapturedMessageBeep;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
  }();
  (void)patched;
}

}  // namespace

void CaptureSystemBeeps(Backend& backend) {
  PatchImport();
  capturing = &backend;
}

void EndSystemBeepCapture(Backend& backend) {
  if (capturing == &backend) capturing = nullptr;
}

}  // namespace vcl::headless
