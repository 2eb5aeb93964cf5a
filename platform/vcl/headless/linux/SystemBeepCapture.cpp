#include "platform/vcl/headless/SystemBeepCapture.h"

namespace vcl::headless {

// The application object routes MessageBeep to its backend already.
void CaptureSystemBeeps(Backend& /*backend*/) {}
void EndSystemBeepCapture(Backend& /*backend*/) {}

}  // namespace vcl::headless
