// Writes the calendar page as an icon file (.ico) at 16, 32 and 48 pixels in
// 32-bit colour with alpha, for the Windows program's resource script: built
// and run on the build machine, so that no binary icon is kept in the tree.
//   make_calendar_ico OUTPUT
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "installer/CalendarPage.h"
#include "media/PeWriter.h"
#include "media/WholeFile.h"

namespace {

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int byte = 0; byte < bytes; ++byte) out.push_back(static_cast<char>((value >> (8 * byte)) & 0xFF));
}

// An icon file: its directory (reserved, type 1, count), one 16-byte entry
// per image pointing at its data, then the images as icon resources hold them.
std::string IconFile(const std::vector<media::IconResource>& images) {
  std::string file;
  PutLittleEndian(file, 0, 2);
  PutLittleEndian(file, 1, 2);
  PutLittleEndian(file, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const media::IconResource& image : images) {
    file.push_back(static_cast<char>(image.Width >= 256 ? 0 : image.Width));
    file.push_back(static_cast<char>(image.Height >= 256 ? 0 : image.Height));
    file.push_back(static_cast<char>(image.ColourCount));
    file.push_back(0);
    PutLittleEndian(file, 1, 2);  // planes
    PutLittleEndian(file, static_cast<std::uint32_t>(image.BitCount), 2);
    PutLittleEndian(file, static_cast<std::uint32_t>(image.Data.size()), 4);
    PutLittleEndian(file, offset, 4);
    offset += static_cast<std::uint32_t>(image.Data.size());
  }
  for (const media::IconResource& image : images) file += image.Data;
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_calendar_ico OUTPUT\n");
    return 2;
  }
  try {
    std::vector<media::IconResource> images;
    for (int size : {16, 32, 48}) {
      const desktop::Image page{size, size, installer::DrawCalendarPage(size)};
      images.push_back(media::MakeIconResource(page, media::DibFormat::Bgra32));
    }
    return media::WriteWholeFile(argv[1], IconFile(images), "make_calendar_ico") ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_calendar_ico: %s\n", error.what());
    return 1;
  }
}
