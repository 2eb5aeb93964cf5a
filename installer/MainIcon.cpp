// The program's main icon, resource "MAINICON": the calendar page of 32 by 32
// pixels in 16 colours (installer/CalendarPage.h).
#include <utility>

#include "installer/CalendarPage.h"
#include "platform/vcl/Resources.h"

namespace {

constexpr int kSize = 32;

// Linked into the program as its icon resource is: present before main runs.
const bool kRegistered = [] {
  vcl::IconImage icon;
  icon.Width = kSize;
  icon.Height = kSize;
  icon.Pixels = installer::DrawCalendarPage(kSize);
  vcl::RegisterIcon("MAINICON", std::move(icon));
  return true;
}();

}  // namespace
