// Where MessageBeep's sounds go. Each platform's folder implements it: on
// Linux this personality's MessageBeep has no sound of its own and hands the
// sound type to the display backend; on Windows the system sounds it.
#pragma once

#include "platform/vcl/Backend.h"

namespace vcl {

// From now on MessageBeep reaches backend where the system leaves the sound to
// the class library; nullptr ends the route.
void RouteSystemBeeps(Backend* backend);

}  // namespace vcl
