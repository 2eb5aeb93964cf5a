// The display backend that shows the class library's forms and dialogs as
// real Win32 windows: the Windows build's own window. Nothing of <windows.h>
// shows through this header.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Resources.h"

namespace vcl::win32window {

class Win32WindowBackend : public Backend {
 public:
  Win32WindowBackend();
  ~Win32WindowBackend() override;
  Win32WindowBackend(const Win32WindowBackend&) = delete;
  Win32WindowBackend& operator=(const Win32WindowBackend&) = delete;

  std::unique_ptr<FormPeer> CreateForm(const std::string& name, FormEvents& events) override;
  std::unique_ptr<ButtonPeer> CreateButton(ContainerPeer& parent, const std::string& name,
                                           ButtonEvents& events) override;
  std::unique_ptr<GroupBoxPeer> CreateGroupBox(ContainerPeer& parent,
                                               const std::string& name) override;
  std::unique_ptr<EditPeer> CreateEdit(ContainerPeer& parent, const std::string& name,
                                       EditEvents& events) override;

  ModalResult ShowDialog(const DialogRequest& request) override;
  void RunMessageLoop() override;
  void Quit() override;
  void Beep(unsigned int soundType) override;
  void SetApplicationTitle(const std::string& title) override;
  void SetApplicationIcon(const IconImage& icon) override;
  void AttachAccessibility(AccessibleTree& tree) override;
  void DetachAccessibility() override;
};

}  // namespace vcl::win32window
