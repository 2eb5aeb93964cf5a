// The modal message dialog of the FLTK backend. Internal to the FLTK backend.
#pragma once

#include <functional>

#include "platform/vcl/Backend.h"

namespace vcl::fltk {

// Shows the dialog centred on the screen, every other window of the program
// taking no input meanwhile, and returns the button pressed; afterwards the
// window that was active before is active again, its focus where it was.
// Reports to request.Events what happens to it; afterEachWait runs after
// each wait for input of its loop.
ModalResult RunModalDialog(const DialogRequest& request, const std::function<void()>& afterEachWait);

// Ends the dialog shown on top with that result, as pressing its button does.
void EndModalDialog(ModalResult result);

}  // namespace vcl::fltk
