// The screen readers' side of the FLTK backend: the class library's
// accessible tree exposed on the accessibility bus through ATK and its AT-SPI
// bridge (platform/vcl/atk/), both opened at run time and served from a
// thread of their own. Internal to the FLTK backend.
//
// Nothing happens until the first form is really active: only then is the
// bus asked (from a thread of its own) whether assistive technologies are
// enabled, and only then are the libraries opened; the bridge follows the
// setting as it changes. NO_AT_BRIDGE=1, no
// session bus, a bus that does not answer, accessibility disabled or a
// library missing: nothing is printed, nothing changes.
#pragma once

#include <memory>

namespace vcl {
class AccessibleTree;
}

namespace vcl::fltk {

// Whether a bridge could ever start in this process: a session bus is
// known and NO_AT_BRIDGE=1 is not set. Only then do threads of the
// bridge's use Xlib, which must be told so before its first call.
bool AccessibilityMayStart();

class AccessibilityBridge {
 public:
  explicit AccessibilityBridge(AccessibleTree& tree);
  ~AccessibilityBridge();
  AccessibilityBridge(const AccessibilityBridge&) = delete;
  AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

  class Host;

 private:
  std::unique_ptr<Host> host_;
};

}  // namespace vcl::fltk
