// SETUP_HOLD.EXE: SETUP.EXE for the end-to-end cases under Wine, where the
// Linux cases' preloaded hold library (e2e_hold.cpp) cannot reach. It is the
// same program over the same Win32 window, with the backend wrapped so that
// the form stops after each immediate repaint, tells the case, and goes on
// when the case says so. SETUP.EXE itself reads nothing of this.
//
// The protocol is e2e_hold.cpp's, in the folder KESTU_E2E_HOLD_DIR (a
// Windows path: Z: names the host's root under Wine): the program writes the
// file "event", one line "NUMBER repaint" (numbered from 1), and waits until
// the case has removed it. Copies are not held: no message is processed
// between a repaint and the copy after it, so the screen held at a repaint
// is the screen during the next copy, and which files the target holds at
// each stop shows where each copy fell.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "installer/Installu.h"
#include "platform/vcl/Resources.h"
#include "platform/vcl/win32window/Win32WindowBackend.h"

namespace {

// Under Wine a drawing reaches the X screen when the window surfaces are
// flushed, which a paint does only 50 ms after the program last waited for
// input, and the parts a closed dialog uncovers are put back from the
// surface only as the X server's exposures are read. A wait on the queue
// that times out at once does both, and removes or dispatches no message:
// the case sees what the program drew, as Windows would show it.
void ShowDrawing() { MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT); }

class Hold {
 public:
  explicit Hold(std::string folder) : event_(folder + "\\event"), draft_(folder + "\\event.new") {}

  void Stop(const char* what) {
    ShowDrawing();
    if (FILE* file = std::fopen(draft_.c_str(), "wb")) {
      std::fprintf(file, "%d %s\n", ++number_, what);
      std::fclose(file);
      if (MoveFileExA(draft_.c_str(), event_.c_str(), MOVEFILE_REPLACE_EXISTING))
        while (GetFileAttributesA(event_.c_str()) != INVALID_FILE_ATTRIBUTES) {
          Sleep(10);
          ShowDrawing();
        }
    }
  }

 private:
  std::string event_;
  std::string draft_;
  int number_ = 0;
};

// The form's peer, every call passed on, stopping after each repaint.
class HeldForm : public vcl::FormPeer {
 public:
  HeldForm(std::unique_ptr<vcl::FormPeer> inner, Hold& hold) : inner_(std::move(inner)), hold_(hold) {}

  vcl::FormPeer& Inner() { return *inner_; }

  void SetBounds(const vcl::Bounds& bounds) override { inner_->SetBounds(bounds); }
  void SetVisible(bool visible) override { inner_->SetVisible(visible); }
  void SetEnabled(bool enabled) override { inner_->SetEnabled(enabled); }
  void SetFont(const vcl::TFont& font) override { inner_->SetFont(font); }
  void SetColor(vcl::TColor color) override { inner_->SetColor(color); }
  void SetTabOrder(int order) override { inner_->SetTabOrder(order); }
  void SetCaption(const std::string& caption) override { inner_->SetCaption(caption); }
  void SetClientSize(int width, int height) override { inner_->SetClientSize(width, height); }
  void SetBorderStyle(vcl::BorderStyle style) override { inner_->SetBorderStyle(style); }
  void SetPosition(vcl::Position position) override { inner_->SetPosition(position); }
  void SetMetrics(const vcl::FormMetrics& metrics) override { inner_->SetMetrics(metrics); }
  void Show() override { inner_->Show(); }
  void Hide() override { inner_->Hide(); }
  void Repaint() override {
    inner_->Repaint();
    hold_.Stop("repaint");
  }

 private:
  std::unique_ptr<vcl::FormPeer> inner_;
  Hold& hold_;
};

// The Win32 window backend with its forms held; a control's parent is handed
// to it as the peer it made.
class HoldingBackend : public vcl::Backend {
 public:
  HoldingBackend(vcl::Backend& inner, Hold& hold) : inner_(inner), hold_(hold) {}

  std::unique_ptr<vcl::FormPeer> CreateForm(const std::string& name, vcl::FormEvents& events) override {
    return std::make_unique<HeldForm>(inner_.CreateForm(name, events), hold_);
  }
  std::unique_ptr<vcl::ButtonPeer> CreateButton(vcl::ContainerPeer& parent, const std::string& name,
                                                vcl::ButtonEvents& events) override {
    return inner_.CreateButton(Unwrapped(parent), name, events);
  }
  std::unique_ptr<vcl::GroupBoxPeer> CreateGroupBox(vcl::ContainerPeer& parent, const std::string& name) override {
    return inner_.CreateGroupBox(Unwrapped(parent), name);
  }
  std::unique_ptr<vcl::EditPeer> CreateEdit(vcl::ContainerPeer& parent, const std::string& name,
                                            vcl::EditEvents& events) override {
    return inner_.CreateEdit(Unwrapped(parent), name, events);
  }
  vcl::ModalResult ShowDialog(const vcl::DialogRequest& request) override { return inner_.ShowDialog(request); }
  void RunMessageLoop() override { inner_.RunMessageLoop(); }
  void Quit() override { inner_.Quit(); }
  void Beep(unsigned int soundType) override { inner_.Beep(soundType); }
  void SetApplicationTitle(const std::string& title) override { inner_.SetApplicationTitle(title); }
  void SetApplicationIcon(const vcl::IconImage& icon) override { inner_.SetApplicationIcon(icon); }
  void AttachAccessibility(vcl::AccessibleTree& tree) override { inner_.AttachAccessibility(tree); }
  void DetachAccessibility() override { inner_.DetachAccessibility(); }

 private:
  static vcl::ContainerPeer& Unwrapped(vcl::ContainerPeer& parent) {
    auto* held = dynamic_cast<HeldForm*>(&parent);
    return held ? held->Inner() : parent;
  }

  vcl::Backend& inner_;
  Hold& hold_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  const char* folder = std::getenv("KESTU_E2E_HOLD_DIR");
  if (!folder || !*folder) {
    MessageBoxA(nullptr, "SETUP_HOLD.EXE is run by the end-to-end cases, with KESTU_E2E_HOLD_DIR set.",
                "SETUP_HOLD.EXE", MB_OK | MB_ICONERROR);
    return 2;
  }
  vcl::win32window::Win32WindowBackend backend;
  Hold hold(folder);
  HoldingBackend holding(backend, hold);
  return RunInstaller(holding, nullptr);
}
