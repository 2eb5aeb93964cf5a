// The Linux side of the start-up: what this personality's machine (the prefix
// it lays out, the home it publishes to) makes the program tell before its
// window. The Linux entry and the tests' fixture run it once the application
// object exists; on Windows the system is the machine and there is nothing to tell.
#pragma once

#include "platform/vcl/Forms.h"

namespace vcl {

// A prefix that could not be laid out is told in one box, before any window
// opens; the program goes on, and what it looks for there is missing. A home
// folder that is another user's is told the same way, unless the prefix's
// failure (most often in that same home) already said it: one box at most.
void RunHostStartup(TApplication& application);

}  // namespace vcl
