// The icon of a Windows program, read from its PE image's resources, as a
// shell shows it for the program file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace desktop {

struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xAARRGGBB, row by row from the top

  bool operator==(const Image&) const = default;
};

// The images of the first icon group among the resources of a PE image (the
// file's whole bytes), one per entry of the group that could be decoded.
// Empty where the data is no PE image or holds no icon group. No input can
// make it crash, loop for long or read outside the data.
//
// Decoded are the device-independent bitmaps of icon resources: 1, 4 and 8
// bits with a palette, 24 and 32 bits (32 with alpha; where every alpha
// is 0, the AND mask decides), at most 256 pixels a side. An entry stored as
// PNG (the large images of newer programs) is skipped: reading it would take
// an inflater, and the sizes a desktop asks for (16 to 48) are bitmaps.
// At most the first 64 entries of a group are read.
std::vector<Image> ReadPeIcons(std::string_view file);

}  // namespace desktop
