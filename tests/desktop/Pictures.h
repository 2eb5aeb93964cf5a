// Pictures for the icon and PNG tests, and what independent programs read
// back from image files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/desktop/PeIcons.h"

// Size and the first pixels, for a failing comparison. In the picture's own
// namespace, the one place GoogleTest looks for a type's printer.
namespace desktop {
void PrintTo(const Image& image, std::ostream* out);
}  // namespace desktop

namespace testing_desktop {

enum class Transparency {
  None,
  Corner,   // the top left pixel fully transparent (0x00000000), as a mask makes it
  Graded,   // alpha varies over the picture, 0 and 255 among its values
};

// A picture of width by height in a number of distinct colours (1 to 16),
// laid out diagonally so that every row and column differs.
desktop::Image Picture(int width, int height, int colours, Transparency transparency = Transparency::None);

// Runs a shell command; its standard output, and its exit status in status.
std::string RunCommand(const std::string& command, int* status = nullptr);
std::string Quoted(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The picture in an image file as ImageMagick reads it.
desktop::Image ReadWithImageMagick(const std::filesystem::path& file);

}  // namespace testing_desktop
