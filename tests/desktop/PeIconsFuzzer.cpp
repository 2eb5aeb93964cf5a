// libFuzzer entry: any bytes handed to the icon reader must be read without
// a crash, a read past them or a long loop (the run's -timeout), and every
// image it gives must have a pixel for each point and make a PNG file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/desktop/PeIcons.h"
#include "platform/desktop/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const desktop::Image& image : desktop::ReadPeIcons(input)) {
    if (image.Width < 1 || image.Width > 256 || image.Height < 1 || image.Height > 256 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height)
      std::abort();
    if (desktop::EncodePng(image).empty()) std::abort();
  }
  return 0;
}
