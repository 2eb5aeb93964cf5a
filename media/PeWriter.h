// Writes small Windows programs (PE images) whose resources hold icons: the
// sample medium's calendar.exe, and the images the icon reader's tests read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/desktop/PeIcons.h"

namespace media {

// One image of an icon, as an RT_ICON resource holds it, with what the
// group's entry says of it.
struct IconResource {
  std::string Data;  // a DIB (header, palette, colour rows, AND mask rows) or a PNG file
  int Width = 0;
  int Height = 0;
  int ColourCount = 0;  // palette entries; 0 for 8 bits and more
  int BitCount = 0;
};

enum class DibFormat {
  Palette1,  // 2 colours
  Palette4,  // 16 colours
  Palette8,  // 256 colours
  Bgr24,
  Bgra32,    // with alpha, and the AND mask for readers without alpha
};

// The image as an icon resource. A palette holds the image's colours in the
// order they first appear (more than it can hold throw std::invalid_argument).
// A pixel with alpha 0 is transparent (in the AND mask), any other opaque but
// in Bgra32, which keeps the alpha.
IconResource MakeIconResource(const desktop::Image& image, DibFormat format);

enum class PeFormat { Pe32, Pe32Plus };

struct PeDescription {
  PeFormat Format = PeFormat::Pe32;
  // RT_GROUP_ICON resources with IDs 1, 2, ..., each with its images; the
  // images are RT_ICON resources with IDs 1, 2, ... across the groups in order.
  std::vector<std::vector<IconResource>> IconGroups;
};

// Where parts of a written image lie in the file, for checks and for tests
// that damage one of them.
struct PeLayout {
  std::size_t PeHeader = 0;       // "PE\0\0"
  std::size_t SectionTable = 0;
  std::size_t ResourceRoot = 0;   // the root directory of the resource tree; 0 without resources
  std::size_t GroupTypeEntry = 0; // the root's entry for RT_GROUP_ICON
  std::size_t FirstGroupData = 0; // the first group's GRPICONDIR
  std::vector<std::size_t> IconDataEntries;  // each image's IMAGE_RESOURCE_DATA_ENTRY, by ID
  std::vector<std::size_t> IconData;         // each image's data, by ID
};

struct PeFile {
  std::string Bytes;
  PeLayout Layout;
};

// A program (i386 for PE32, x86-64 for PE32+, for the GUI subsystem) whose
// entry returns 0, with the icon groups in a .rsrc section (none without
// groups). No time stamp: the same description gives the same bytes.
PeFile WritePe(const PeDescription& description);

}  // namespace media
