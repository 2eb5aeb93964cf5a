// Images written as PNG files, the format of the host desktop's icons.
#pragma once

#include <string>

#include "platform/desktop/PeIcons.h"

namespace desktop {

// The image as a PNG file (RGBA, 8 bits a channel). Empty where the image
// has no pixels or fewer or more than Width * Height.
std::string EncodePng(const Image& image);

}  // namespace desktop
