#include "platform/vcl/SystemBeeps.h"

namespace vcl {

// The system plays MessageBeep's sounds itself: nothing is routed.
void RouteSystemBeeps(Backend* /*backend*/) {}

}  // namespace vcl
