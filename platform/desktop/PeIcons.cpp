#include "platform/desktop/PeIcons.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace desktop {

namespace {

constexpr std::uint32_t kIconType = 3;        // RT_ICON
constexpr std::uint32_t kIconGroupType = 14;  // RT_GROUP_ICON
constexpr std::uint32_t kSubdirectoryBit = 0x80000000;
constexpr int kMaxSide = 256;
constexpr std::uint32_t kMaxGroupEntries = 64;

// A window on the file in which every read is checked. Offsets are 64 bits
// wide, so that an offset plus a length taken from the file cannot wrap.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view data) : data_(data) {}

  std::uint64_t Size() const { return data_.size(); }
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  // Only after Holds(offset, 1).
  std::uint8_t At(std::uint64_t offset) const { return static_cast<unsigned char>(data_[offset]); }
  std::optional<std::uint16_t> U16(std::uint64_t offset) const {
    if (!Holds(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(At(offset) | At(offset + 1) << 8);
  }
  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    if (!Holds(offset, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(At(offset)) | static_cast<std::uint32_t>(At(offset + 1)) << 8 |
           static_cast<std::uint32_t>(At(offset + 2)) << 16 | static_cast<std::uint32_t>(At(offset + 3)) << 24;
  }
  std::optional<Bytes> Part(std::uint64_t offset, std::uint64_t length) const {
    if (!Holds(offset, length)) return std::nullopt;
    return Bytes(data_.substr(offset, length));
  }
  bool StartsWith(std::string_view prefix) const { return data_.starts_with(prefix); }

 private:
  std::string_view data_;
};

struct Section {
  std::uint32_t VirtualAddress = 0;
  std::uint32_t RawSize = 0;
  std::uint32_t RawOffset = 0;
};

class PeImage {
 public:
  // Nothing where the bytes are no PE image or it has no resources.
  static std::optional<PeImage> Open(Bytes file);

  // The bytes at an address of the loaded image, where a section's file data holds them all.
  std::optional<Bytes> Map(std::uint32_t address, std::uint64_t length) const;
  // The resource tree, from its root to the end of the section that holds it.
  const Bytes& Resources() const { return resources_; }

 private:
  // The offset in the file of an address, and how many bytes of its section follow it there.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> Locate(std::uint32_t address) const;

  Bytes file_;
  std::vector<Section> sections_;
  Bytes resources_;
};

std::optional<PeImage> PeImage::Open(Bytes file) {
  if (!file.StartsWith("MZ")) return std::nullopt;
  const auto peOffset = file.U32(0x3C);
  if (!peOffset || !file.Part(*peOffset, 4) || file.U32(*peOffset) != 0x00004550u) return std::nullopt;  // "PE\0\0"
  const std::uint64_t coff = std::uint64_t{*peOffset} + 4;
  const auto sectionCount = file.U16(coff + 2);
  const auto optionalSize = file.U16(coff + 16);
  const std::uint64_t optional = coff + 20;
  const auto magic = file.U16(optional);
  if (!sectionCount || !optionalSize || !magic) return std::nullopt;

  // Where the count of data directories and the directories stand: PE32 and PE32+.
  std::uint64_t directories = 0;
  if (*magic == 0x10B) {
    directories = 96;
  } else if (*magic == 0x20B) {
    directories = 112;
  } else {
    return std::nullopt;
  }
  constexpr std::uint32_t kResourceDirectory = 2;
  const auto directoryCount = file.U32(optional + directories - 4);
  if (!directoryCount || *directoryCount <= kResourceDirectory ||
      *optionalSize < directories + (kResourceDirectory + 1) * 8)
    return std::nullopt;
  const auto resourceAddress = file.U32(optional + directories + kResourceDirectory * 8);
  if (!resourceAddress || *resourceAddress == 0) return std::nullopt;

  PeImage image;
  image.file_ = file;
  const std::uint64_t table = optional + *optionalSize;
  constexpr std::uint64_t kSectionHeaderSize = 40;
  if (!file.Holds(table, *sectionCount * kSectionHeaderSize)) return std::nullopt;
  image.sections_.reserve(*sectionCount);
  for (std::uint64_t index = 0; index < *sectionCount; ++index) {
    const std::uint64_t header = table + index * kSectionHeaderSize;
    image.sections_.push_back({*file.U32(header + 12), *file.U32(header + 16), *file.U32(header + 20)});
  }

  const auto root = image.Locate(*resourceAddress);
  if (!root) return std::nullopt;
  image.resources_ = *file.Part(root->first, root->second);
  return image;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> PeImage::Locate(std::uint32_t address) const {
  for (const Section& section : sections_) {
    if (address < section.VirtualAddress || address - section.VirtualAddress >= section.RawSize) continue;
    const std::uint64_t offset = std::uint64_t{section.RawOffset} + (address - section.VirtualAddress);
    if (offset >= file_.Size()) return std::nullopt;
    // A section whose data the file cuts short holds what the file holds.
    const std::uint64_t inSection = section.RawSize - (address - section.VirtualAddress);
    return std::pair{offset, std::min(inSection, file_.Size() - offset)};
  }
  return std::nullopt;
}

std::optional<Bytes> PeImage::Map(std::uint32_t address, std::uint64_t length) const {
  const auto located = Locate(address);
  if (!located || length > located->second) return std::nullopt;
  return file_.Part(located->first, length);
}

// One entry of a resource directory: its name or ID, and the offset (in the
// tree) of what it leads to, with the subdirectory bit.
struct DirectoryEntry {
  std::uint32_t Name = 0;
  std::uint32_t Target = 0;
  bool LeadsToDirectory() const { return (Target & kSubdirectoryBit) != 0; }
  std::uint32_t Offset() const { return Target & ~kSubdirectoryBit; }
};

// The entry with the ID in the directory at the offset, or its first entry
// where no ID is given; a named entry never matches an ID (IDs have the high
// half clear, names the top bit set).
std::optional<DirectoryEntry> FindEntry(const Bytes& tree, std::uint64_t directory,
                                        std::optional<std::uint32_t> id) {
  const auto named = tree.U16(directory + 12);
  const auto numbered = tree.U16(directory + 14);
  if (!named || !numbered) return std::nullopt;
  const std::uint64_t count = std::uint64_t{*named} + *numbered;
  constexpr std::uint64_t kEntrySize = 8;
  if (!tree.Holds(directory + 16, count * kEntrySize)) return std::nullopt;
  for (std::uint64_t index = 0; index < count; ++index) {
    const std::uint64_t at = directory + 16 + index * kEntrySize;
    const DirectoryEntry entry{*tree.U32(at), *tree.U32(at + 4)};
    if (!id || entry.Name == *id) return entry;
  }
  return std::nullopt;
}

// The data of a resource, by type and ID (or the first of its type), in its
// first language. The tree has three levels (type, name, language), which is
// all this follows: a subdirectory offset that leads back up cannot loop.
std::optional<Bytes> FindResource(const PeImage& image, std::uint32_t type, std::optional<std::uint32_t> id) {
  const Bytes& tree = image.Resources();
  const auto ofType = FindEntry(tree, 0, type);
  if (!ofType || !ofType->LeadsToDirectory()) return std::nullopt;
  const auto named = FindEntry(tree, ofType->Offset(), id);
  if (!named || !named->LeadsToDirectory()) return std::nullopt;
  const auto language = FindEntry(tree, named->Offset(), std::nullopt);
  if (!language || language->LeadsToDirectory()) return std::nullopt;
  const auto address = tree.U32(language->Offset());
  const auto size = tree.U32(std::uint64_t{language->Offset()} + 4);
  if (!address || !size) return std::nullopt;
  return image.Map(*address, *size);
}

constexpr std::uint32_t Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return 0xFF000000u | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// An icon image stored as a DIB: BITMAPINFOHEADER (or a larger header), the
// palette, the colour (XOR) rows and the AND mask rows, both bottom up; the
// header's height counts both.
std::optional<Image> DecodeDib(const Bytes& data) {
  const auto headerSize = data.U32(0);
  const auto width = data.U32(4);
  const auto doubledHeight = data.U32(8);
  const auto bits = data.U16(14);
  const auto compression = data.U32(16);
  const auto coloursUsed = data.U32(32);
  if (!headerSize || *headerSize < 40 || !data.Holds(0, *headerSize) || !width || !doubledHeight || !bits ||
      !compression || !coloursUsed)
    return std::nullopt;
  // Signed in the header: a negative width or height reads as a huge one here and is refused.
  if (*width < 1 || *width > kMaxSide || *doubledHeight < 2 || *doubledHeight > 2 * kMaxSide) return std::nullopt;
  if (*compression != 0) return std::nullopt;  // BI_RGB only
  if (*bits != 1 && *bits != 4 && *bits != 8 && *bits != 24 && *bits != 32) return std::nullopt;

  const int columns = static_cast<int>(*width);
  const int rows = static_cast<int>(*doubledHeight / 2);
  std::vector<std::uint32_t> palette;
  if (*bits <= 8) {
    const std::uint32_t most = 1u << *bits;
    const std::uint32_t count = *coloursUsed == 0 ? most : *coloursUsed;
    if (count > most) return std::nullopt;
    const auto entries = data.Part(*headerSize, std::uint64_t{count} * 4);
    if (!entries) return std::nullopt;
    for (std::uint32_t index = 0; index < count; ++index)
      palette.push_back(Opaque(entries->At(index * 4 + 2), entries->At(index * 4 + 1), entries->At(index * 4)));
  }
  const std::uint64_t colourOffset = std::uint64_t{*headerSize} + palette.size() * 4;
  const std::uint64_t colourStride = (std::uint64_t{*width} * *bits + 31) / 32 * 4;
  const std::uint64_t maskOffset = colourOffset + colourStride * rows;
  const std::uint64_t maskStride = (std::uint64_t{*width} + 31) / 32 * 4;
  if (!data.Holds(colourOffset, colourStride * rows)) return std::nullopt;

  Image image;
  image.Width = columns;
  image.Height = rows;
  image.Pixels.resize(static_cast<std::size_t>(columns) * rows);
  bool anyAlpha = false;
  for (int row = 0; row < rows; ++row) {
    const std::uint64_t line = colourOffset + colourStride * (rows - 1 - row);
    for (int column = 0; column < columns; ++column) {
      std::uint32_t pixel = 0;
      if (*bits <= 8) {
        const std::uint64_t bit = std::uint64_t{static_cast<std::uint32_t>(column)} * *bits;
        const unsigned shift = 8 - *bits - bit % 8;
        const std::uint32_t index = (data.At(line + bit / 8) >> shift) & ((1u << *bits) - 1);
        // An index past the palette shows black.
        pixel = index < palette.size() ? palette[index] : Opaque(0, 0, 0);
      } else if (*bits == 24) {
        const std::uint64_t at = line + column * 3;
        pixel = Opaque(data.At(at + 2), data.At(at + 1), data.At(at));
      } else {
        pixel = *data.U32(line + column * 4);
        anyAlpha = anyAlpha || (pixel >> 24) != 0;
      }
      image.Pixels[static_cast<std::size_t>(row) * columns + column] = pixel;
    }
  }
  if (*bits == 32 && anyAlpha) return image;

  // Without alpha the AND mask says which pixels are transparent.
  if (!data.Holds(maskOffset, maskStride * rows)) return std::nullopt;
  for (int row = 0; row < rows; ++row) {
    const std::uint64_t line = maskOffset + maskStride * (rows - 1 - row);
    for (int column = 0; column < columns; ++column) {
      std::uint32_t& pixel = image.Pixels[static_cast<std::size_t>(row) * columns + column];
      const bool transparent = (data.At(line + column / 8) >> (7 - column % 8) & 1) != 0;
      pixel = transparent ? 0 : pixel | 0xFF000000u;
    }
  }
  return image;
}

}  // namespace

std::vector<Image> ReadPeIcons(std::string_view file) {
  std::vector<Image> images;
  const auto image = PeImage::Open(Bytes(file));
  if (!image) return images;
  // GRPICONDIR: reserved, type 1 (icons), the count; then 14-byte entries
  // whose last field is the ID of the RT_ICON resource.
  const auto group = FindResource(*image, kIconGroupType, std::nullopt);
  if (!group || group->U16(2) != 1) return images;
  const auto count = group->U16(4);
  if (!count) return images;
  constexpr std::uint64_t kEntrySize = 14;
  for (std::uint32_t index = 0; index < *count && index < kMaxGroupEntries; ++index) {
    const auto id = group->U16(6 + index * kEntrySize + 12);
    if (!id) break;
    const auto data = FindResource(*image, kIconType, *id);
    if (!data || data->StartsWith("\x89PNG")) continue;
    if (auto decoded = DecodeDib(*data)) images.push_back(std::move(*decoded));
  }
  return images;
}

}  // namespace desktop
