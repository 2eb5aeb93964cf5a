// How MessageBeep's sounds reach a headless backend on each platform. On
// Linux the class library's own route (SystemBeeps.h) hands them over while
// an application object lives; on Windows, where the system sounds them
// itself, the program's import of MessageBeep is pointed at the backend for
// the backend's life, so that a test hears the same beeps on both.
#pragma once

#include "platform/vcl/Backend.h"

namespace vcl::headless {

// From now on MessageBeep's sounds reach backend where the platform needs a
// capture of its own, until EndSystemBeepCapture for the same backend.
void CaptureSystemBeeps(Backend& backend);
void EndSystemBeepCapture(Backend& backend);

}  // namespace vcl::headless
