/*
 * Builds test pictures and wraps shell tools for the tests. Picture fills an image from a fixed
 * colour table. RunCommand and Quoted run programs such as ImageMagick through the shell.
 * ReadWithImageMagick turns their raw output into the same alpha-high pixels that the readers
 * under test give. PrintTo lets GoogleTest show a short form of an Image when a comparison fails.
 */
#include "tests/desktop/Pictures.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace desktop {

// Width by height, then at most the first 8 pixels in hex; std::dec restores the stream's base
// afterwards.
void PrintTo(const Image& image, std::ostream* out) {
  *out << image.Width << "x" << image.Height << " {" << std::hex;
  for (std::size_t index = 0; index < image.Pixels.size() && index < 8; ++index) *out << " " << image.Pixels[index];
  *out << (image.Pixels.size() > 8 ? " ...}" : " }") << std::dec;
}

}  // namespace desktop

namespace testing_desktop {

namespace {

constexpr std::array<std::uint32_t, 16> kColours = {
    0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,
    0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000, 0xFF008080, 0xFF800080, 0xFFC0C0C0, 0xFF808080};

}  // namespace

desktop::Image Picture(int width, int height, int colours, Transparency transparency) {
  desktop::Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Index (x + 3y) modulo colours; e.g. x = 1, y = 2 with 16 colours picks entry 7. colours
      // must lie in 1 to 16 for the index to stay in the table.
      std::uint32_t pixel = kColours[static_cast<std::size_t>(x + 3 * y) % colours];
      if (transparency == Transparency::Graded) {
        // Keeps the RGB bits and replaces the top byte; e.g. x = 6, y = 3 gives 222 + 33 = 255,
        // and the corner x = y = 0 gives 0.
        const std::uint32_t alpha = static_cast<std::uint32_t>(x * 37 + y * 11) % 256;
        pixel = (pixel & 0xFFFFFF) | alpha << 24;
      }
      image.Pixels.push_back(pixel);
    }
  }
  // Applied after the loop, so it overrides a graded alpha as well.
  if (transparency == Transparency::Corner) image.Pixels[0] = 0;
  return image;
}

std::string RunCommand(const std::string& command, int* status) {
  // pclose is the deleter, so the pipe is closed even if reading throws.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, read);
  // Released before pclose so that the deleter does not close it a second time; a command ended by
  // a signal reports status -1.
  const int result = ::pclose(pipe.release());
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  // Each quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after the write, so a file that could not be opened or written throws.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

desktop::Image ReadWithImageMagick(const std::filesystem::path& file) {
  desktop::Image image;
  std::istringstream size(RunCommand("identify -format '%w %h' " + Quoted(file) + " 2>&1"));
  // An unreadable file gives an empty image, which fails the comparison rather than throwing.
  if (!(size >> image.Width >> image.Height)) return {};
  // Raw RGBA, 8 bits a channel, rows from the top.
  const std::string rgba = RunCommand("convert " + Quoted(file) + " -depth 8 rgba:- 2>/dev/null");
  // Anything but exactly four bytes a pixel counts as a failed read and gives an empty image.
  if (rgba.size() != static_cast<std::size_t>(image.Width) * image.Height * 4) return {};
  for (std::size_t at = 0; at < rgba.size(); at += 4) {
    auto channel = [&](std::size_t offset) { return static_cast<std::uint32_t>(static_cast<unsigned char>(rgba[at + offset])); };
    // Reorders the R, G, B, A bytes into one alpha-high 0xAARRGGBB pixel.
    image.Pixels.push_back(channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2));
  }
  return image;
}

}  // namespace testing_desktop
