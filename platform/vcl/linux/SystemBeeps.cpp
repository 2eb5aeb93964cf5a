/*
 * Sets win32's beep handler to call the backend's Beep; a null backend clears the handler.
 */
#include "platform/vcl/SystemBeeps.h"

#include "platform/win32/hooks.h"

namespace vcl {

void RouteSystemBeeps(Backend* backend) {
  if (backend == nullptr) {
    win32::SetBeepHandler(nullptr);
    return;
  }
  win32::SetBeepHandler([backend](UINT soundType) { backend->Beep(soundType); });
}

}  // namespace vcl
