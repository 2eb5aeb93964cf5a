#include "platform/vcl/fltk/FltkBackend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/fltk/CarriedFaces.h"
#include "platform/vcl/fltk/FltkAccessibility.h"
#include "platform/vcl/fltk/FltkControls.h"
#include "platform/vcl/fltk/FltkDialog.h"
#include "platform/vcl/fltk/FltkForm.h"
#include "platform/vcl/fltk/FltkPeer.h"
#include "platform/vcl/Utf8.h"
#include "platform/vcl/fltk/FltkStyle.h"

namespace vcl::fltk {
namespace {

// MessageBeep's sound types, as the installer passes them.
constexpr unsigned int kIconHand = 0x10;
constexpr unsigned int kIconQuestion = 0x20;
constexpr unsigned int kIconExclamation = 0x30;
constexpr unsigned int kIconAsterisk = 0x40;

// FLTK 1.3 reads its options (Fl::option) from its preferences the first time
// a widget asks; opening the "options" group there marks the user's
// preferences changed, and their destructor then writes
// ~/.fltk/fltk.org/fltk.prefs. The program keeps no state of its own, so the
// options are taken as read, with FLTK's defaults, before anything asks. An
// explicit instantiation may name the private flag, as the language allows.
unsigned char* FltkOptionsReadFlag();
template <unsigned char* Flag>
struct OptionsReadFlagOf {
  friend unsigned char* FltkOptionsReadFlag() { return Flag; }
};
template struct OptionsReadFlagOf<&Fl::options_read_>;

void UseDefaultOptionsWithoutPreferences() {
  *FltkOptionsReadFlag() = 1;
  Fl::option(Fl::OPTION_ARROW_FOCUS, false);
  Fl::option(Fl::OPTION_VISIBLE_FOCUS, true);
  Fl::option(Fl::OPTION_DND_TEXT, true);
  Fl::option(Fl::OPTION_SHOW_TOOLTIPS, true);
  Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
}

// A value shown in a message of one line: a newline as \n, any other control
// character as \xHH.
std::string OnOneLine(std::string_view value) {
  std::string shown;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      constexpr char kDigits[] = "0123456789abcdef";
      shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xf]};
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string OpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return "DISPLAY is not set, so there is no X display to show its window on";
  if (!OpenXDisplay(name))
    return "the X display \"" + OnOneLine(name) +
           "\" that DISPLAY names cannot be opened (no X server answers there, or it refuses this user)";
  return {};
}

FltkBackend::FltkBackend() {
  UseDefaultOptionsWithoutPreferences();
  Fl::scheme("none");
  // The layout was made for Times New Roman and MS Sans Serif metrics: the
  // window carries faces with those metrics and draws with them alone.
  if (const std::string problem = UseCarriedFaces(); problem.empty()) {
    Fl::set_font(FL_TIMES, " Kestu Serif");
    Fl::set_font(FL_TIMES_BOLD, "BKestu Serif");
    Fl::set_font(FL_HELVETICA, " Kestu Sans");
    Fl::set_font(FL_HELVETICA_BOLD, "BKestu Sans");
  } else {
    // The desktop's fonts then: fontconfig gives the metric-compatible
    // stand-ins for these names where installed, else its serif or sans face.
    std::fprintf(stderr, "%s: the window's own faces are not available (%s); it uses the desktop's fonts\n",
                 program_invocation_short_name, problem.c_str());
    Fl::set_font(FL_TIMES, " Times New Roman");
    Fl::set_font(FL_TIMES_BOLD, "BTimes New Roman");
    Fl::set_font(FL_HELVETICA, " Arial");
    Fl::set_font(FL_HELVETICA_BOLD, "BArial");
  }
  // The window class names the program, as its file name does.
  Fl_Window::default_xclass(program_invocation_short_name);
}

FltkBackend::~FltkBackend() { DetachAccessibility(); }

std::unique_ptr<FormPeer> FltkBackend::CreateForm(const std::string& name, FormEvents& events) {
  auto form = MakeFormPeer(name, events);
  if (!applicationTitle_.empty()) SetFormsIconLabel(Utf8FromAnsi(applicationTitle_));
  return form;
}

std::unique_ptr<ButtonPeer> FltkBackend::CreateButton(ContainerPeer& parent,
                                                      const std::string& name,
                                                      ButtonEvents& events) {
  return MakeButtonPeer(parent, name, events);
}

std::unique_ptr<GroupBoxPeer> FltkBackend::CreateGroupBox(ContainerPeer& parent,
                                                          const std::string& name) {
  return MakeGroupBoxPeer(parent, name);
}

std::unique_ptr<EditPeer> FltkBackend::CreateEdit(ContainerPeer& parent, const std::string& name,
                                                  EditEvents& events) {
  return MakeEditPeer(parent, name, events);
}

ModalResult FltkBackend::ShowDialog(const DialogRequest& request) {
  const ModalResult result = RunModalDialog(request, [this] { AfterWait(); });
  ReportFocusChange();
  return result;
}

void FltkBackend::EndDialog(ModalResult result) { EndModalDialog(result); }

void FltkBackend::RunMessageLoop() {
  // Fl::wait returns 0 once no window is shown: nothing could end the loop then.
  while (!quitRequested_) {
    if (!Fl::first_window()) break;
    Fl::wait();
    AfterWait();
  }
}

void FltkBackend::AfterWait() {
  ReportFocusChange();
  if (accessibility_) accessibility_->Requests().RunPending();
}

void FltkBackend::AttachAccessibility(AccessibleTree& tree) {
  accessibility_ = &tree;
  // A request queued from a repaint or the bus ends the next wait at once.
  tree.Requests().SetWakeUp([] { Fl::add_timeout(0.0, [](void*) {}); });
  bridge_ = std::make_unique<AccessibilityBridge>(tree);
}

void FltkBackend::DetachAccessibility() {
  bridge_.reset();
  if (accessibility_) accessibility_->Requests().SetWakeUp(nullptr);
  accessibility_ = nullptr;
}

void FltkBackend::Quit() { quitRequested_ = true; }

void FltkBackend::Beep(unsigned int soundType) {
  switch (soundType) {
    case kIconHand: fl_beep(FL_BEEP_ERROR); break;
    case kIconQuestion: fl_beep(FL_BEEP_QUESTION); break;
    case kIconExclamation: fl_beep(FL_BEEP_NOTIFICATION); break;
    case kIconAsterisk: fl_beep(FL_BEEP_MESSAGE); break;
    default: fl_beep(FL_BEEP_DEFAULT); break;
  }
}

void FltkBackend::SetApplicationTitle(const std::string& title) {
  applicationTitle_ = title;
  // The title is the name the program's windows carry in the task bar when iconified.
  SetFormsIconLabel(Utf8FromAnsi(title));
}

void FltkBackend::SetApplicationIcon(const IconImage& icon) {
  if (icon.Width <= 0 || icon.Height <= 0 ||
      icon.Pixels.size() != static_cast<std::size_t>(icon.Width) * icon.Height)
    return;
  std::vector<unsigned char> rgba;
  rgba.reserve(icon.Pixels.size() * 4);
  for (std::uint32_t pixel : icon.Pixels) {
    rgba.push_back(static_cast<unsigned char>(pixel >> 16));
    rgba.push_back(static_cast<unsigned char>(pixel >> 8));
    rgba.push_back(static_cast<unsigned char>(pixel));
    rgba.push_back(static_cast<unsigned char>(pixel >> 24));
  }
  const Fl_RGB_Image image(rgba.data(), icon.Width, icon.Height, 4);
  // FLTK keeps a copy: every window shown from now on carries it as _NET_WM_ICON.
  Fl_Window::default_icon(&image);
}

}  // namespace vcl::fltk
