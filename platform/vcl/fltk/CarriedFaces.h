// The carried faces (platform/vcl/CarriedFaceFiles.h) made fontconfig's
// only fonts. Internal to the FLTK backend.
#pragma once

#include <string>

#include "platform/vcl/CarriedFaceFiles.h"

namespace vcl::fltk {

// Makes the carried faces the only fonts fontconfig offers this process,
// before the first text is drawn: every face asked for is then one of them,
// and the desktop's fonts and font configuration are never read. Returns
// why not where that fails (the desktop's fonts are then used); empty on
// success.
std::string UseCarriedFaces();

}  // namespace vcl::fltk
