/*
 * Builds a small PE image in memory. WritePe turns the description's icon groups into one
 * RT_GROUP_ICON resource per group and one RT_ICON per image, and WriteResources lays those out as
 * a .rsrc section. WritePe then writes the DOS header and stub, the COFF and optional headers, the
 * section table, a one-block .text holding the entry code, and the section. MakeIconResource
 * separately turns an image into the DIB that an RT_ICON holds. Every multi-byte field goes
 * through Store, little-endian. Offsets recorded along the way come back in PeLayout as file
 * offsets.
 */
#include "media/PeWriter.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace media {

namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t kIconType = 3;        // RT_ICON
constexpr std::uint32_t kIconGroupType = 14;  // RT_GROUP_ICON
constexpr std::uint32_t kSubdirectoryBit = 0x80000000;
constexpr std::uint16_t kLanguage = 0x0409;  // English (United States)

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
// The headers fit in the first file block: even for PE32+ they end at 0x80 + 4 + 20 + 240 + 2 × 40
// = 472, below 0x200.
constexpr std::uint32_t kPeHeader = 0x80;
constexpr std::uint32_t kHeadersSize = 0x200;
// .text takes exactly one section-alignment page at 0x1000, so the resources can sit at 0x2000.
// WriteResources bakes that address into every data entry.
constexpr std::uint32_t kCodeAddress = 0x1000;
constexpr std::uint32_t kResourceAddress = 0x2000;

// The DOS program every PE image starts with: it says that it needs Windows.
constexpr std::string_view kDosStub =
    "\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21"
    "This program cannot be run in DOS mode.\r\r\n$"sv;
// The entry: xor eax, eax; ret. The same bytes on x86-64.
constexpr std::string_view kEntryCode = "\x31\xC0\xC3"sv;

// Rounds up to a multiple of alignment: AlignUp(0x1F1, 0x200) is 0x200, and AlignUp(0x200, 0x200)
// stays 0x200.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Writes the low size bytes of value, least significant first, and grows the buffer with zeros
// when the field reaches past its end. This lets callers append by passing the current size as the
// offset. For example, 0x014C with size 2 becomes 4C 01.
void Store(std::string& bytes, std::size_t offset, std::uint64_t value, int size) {
  if (bytes.size() < offset + size) bytes.resize(offset + size);
  for (int index = 0; index < size; ++index) bytes[offset + index] = static_cast<char>(value >> (8 * index) & 0xFF);
}
void Store16(std::string& bytes, std::size_t offset, std::uint64_t value) { Store(bytes, offset, value, 2); }
void Store32(std::string& bytes, std::size_t offset, std::uint64_t value) { Store(bytes, offset, value, 4); }
void Store64(std::string& bytes, std::size_t offset, std::uint64_t value) { Store(bytes, offset, value, 8); }

// One resource of the tree; type and ID are both numeric, and every resource gets the same single
// language.
struct Resource {
  std::uint32_t Type = 0;
  std::uint32_t Id = 0;
  std::string Data;
};

// The GRPICONDIR of a group whose images have the IDs from firstId on.
std::string GroupDirectory(const std::vector<IconResource>& images, std::uint32_t firstId) {
  // A 6-byte header followed by one 14-byte entry per image. Each entry ends with the image's
  // RT_ICON ID, where an .ico file would hold a file offset. Three images with firstId 1 give 48
  // bytes that name IDs 1, 2 and 3. Byte 3 of each entry stays 0 from the resize.
  std::string group;
  Store16(group, 0, 0);
  Store16(group, 2, 1);  // icons
  Store16(group, 4, images.size());
  for (std::size_t index = 0; index < images.size(); ++index) {
    const IconResource& image = images[index];
    const std::size_t entry = 6 + index * 14;
    group.resize(entry + 14);
    group[entry] = static_cast<char>(image.Width & 0xFF);  // 256 is written as 0
    group[entry + 1] = static_cast<char>(image.Height & 0xFF);
    group[entry + 2] = static_cast<char>(image.ColourCount & 0xFF);
    Store16(group, entry + 4, 1);  // planes
    Store16(group, entry + 6, image.BitCount);
    Store32(group, entry + 8, image.Data.size());
    Store16(group, entry + 12, firstId + index);
  }
  return group;
}

// The .rsrc section: the three levels of directories (type, ID, language),
// the data entries, then the data, all in ascending order of type and ID (as
// readers such as objdump expect).
struct ResourceSection {
  // Offsets here are relative to the section start, and WritePe adds the section's file offset.
  // The two vectors follow ascending icon ID because icons are visited in sorted order.
  std::string Bytes;
  std::size_t GroupTypeEntry = 0;
  std::size_t FirstGroupData = 0;
  std::vector<std::size_t> IconDataEntries;
  std::vector<std::size_t> IconData;
};

ResourceSection WriteResources(const std::vector<Resource>& resources) {
  // Sorts indices rather than the resources themselves, so every per-resource vector below stays
  // indexed by the resource's original position.
  std::vector<std::size_t> order(resources.size());
  for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
  std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
    return std::pair(resources[left].Type, resources[left].Id) < std::pair(resources[right].Type, resources[right].Id);
  });
  std::vector<std::uint32_t> types;
  std::vector<std::vector<std::size_t>> ofType;
  // The order is sorted, so equal types are adjacent and each type gets one group. Icons (3) come
  // before groups (14).
  for (std::size_t index : order) {
    if (types.empty() || types.back() != resources[index].Type) {
      types.push_back(resources[index].Type);
      ofType.emplace_back();
    }
    ofType.back().push_back(index);
  }

  // Where each part lies: the root, the types' directories, a language
  // directory and a data entry for each resource, then the data.
  std::size_t next = 16 + 8 * types.size();
  std::vector<std::size_t> typeDirectory;
  for (const auto& resourcesOfType : ofType) typeDirectory.push_back(std::exchange(next, next + 16 + 8 * resourcesOfType.size()));
  std::vector<std::size_t> languageDirectory(resources.size());
  for (std::size_t index : order) languageDirectory[index] = std::exchange(next, next + 16 + 8);
  std::vector<std::size_t> dataEntry(resources.size());
  for (std::size_t index : order) dataEntry[index] = std::exchange(next, next + 16);
  std::vector<std::size_t> data(resources.size());
  for (std::size_t index : order) {
    // Each resource's data starts on an 8-byte boundary.
    next = AlignUp(next, 8);
    data[index] = std::exchange(next, next + resources[index].Data.size());
  }

  ResourceSection section;
  std::string& bytes = section.Bytes;
  // The zero fill leaves each directory's characteristics, time stamp, version and named-entry
  // count at 0; only the ID-entry count at +14 is written.
  bytes.assign(next, '\0');
  // Directories: characteristics, time stamp and version 0; every entry by ID, none by name.
  Store16(bytes, 14, types.size());
  for (std::size_t typeIndex = 0; typeIndex < types.size(); ++typeIndex) {
    const std::size_t rootEntry = 16 + 8 * typeIndex;
    Store32(bytes, rootEntry, types[typeIndex]);
    // The high bit marks an offset to a subdirectory, relative to the section start. The language
    // entry at +20 lacks the bit, so it points to a data entry instead.
    Store32(bytes, rootEntry + 4, kSubdirectoryBit | typeDirectory[typeIndex]);
    if (types[typeIndex] == kIconGroupType) section.GroupTypeEntry = rootEntry;
    Store16(bytes, typeDirectory[typeIndex] + 14, ofType[typeIndex].size());
    for (std::size_t entry = 0; entry < ofType[typeIndex].size(); ++entry) {
      const std::size_t index = ofType[typeIndex][entry];
      const Resource& resource = resources[index];
      const std::size_t idEntry = typeDirectory[typeIndex] + 16 + 8 * entry;
      Store32(bytes, idEntry, resource.Id);
      Store32(bytes, idEntry + 4, kSubdirectoryBit | languageDirectory[index]);
      Store16(bytes, languageDirectory[index] + 14, 1);
      Store32(bytes, languageDirectory[index] + 16, kLanguage);
      Store32(bytes, languageDirectory[index] + 20, dataEntry[index]);
      // A data entry holds an RVA, not a section offset, which ties this section to address
      // 0x2000.
      Store32(bytes, dataEntry[index], kResourceAddress + data[index]);
      Store32(bytes, dataEntry[index] + 4, resource.Data.size());
      // Same length on both sides, so this overwrites the zeroed bytes in place.
      bytes.replace(data[index], resource.Data.size(), resource.Data);
      if (resource.Type == kIconType) {
        section.IconDataEntries.push_back(dataEntry[index]);
        section.IconData.push_back(data[index]);
      } else if (resource.Type == kIconGroupType && resource.Id == 1) {
        section.FirstGroupData = data[index];
      }
    }
  }
  return section;
}

}  // namespace

IconResource MakeIconResource(const desktop::Image& image, DibFormat format) {
  if (image.Width <= 0 || image.Height <= 0 || image.Width > 256 || image.Height > 256 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height)
    throw std::invalid_argument("an icon image is 1 to 256 pixels a side, with a pixel for each");
  const std::size_t width = image.Width;
  const std::size_t height = image.Height;
  // Any format other than the three palettes and Bgr24 gets 32 bits.
  const int bits = format == DibFormat::Palette1   ? 1
                   : format == DibFormat::Palette4 ? 4
                   : format == DibFormat::Palette8 ? 8
                   : format == DibFormat::Bgr24    ? 24
                                                   : 32;
  // The top byte of a pixel is its alpha.
  auto transparent = [](std::uint32_t pixel) { return pixel >> 24 == 0; };

  // Transparent pixels add no colour; they take index 0 and rely on the mask. The palette is then
  // padded with black to 1 << bits entries. Five colours in Palette4 give 16 entries, so the
  // colour rows start at 40 + 64 = 104.
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    for (std::uint32_t pixel : image.Pixels) {
      const std::uint32_t colour = pixel & 0xFFFFFF;
      if (!transparent(pixel) && std::find(palette.begin(), palette.end(), colour) == palette.end())
        palette.push_back(colour);
    }
    if (palette.size() > (std::size_t{1} << bits))
      throw std::invalid_argument("an icon image with more colours than its palette holds");
    palette.resize(std::size_t{1} << bits);
  }

  // Rows are padded to 4 bytes. At 32 pixels and 4 bits that is 16 colour bytes and 4 mask bytes
  // per row. At 48 pixels it is 24 and 8.
  const std::size_t colourStride = (width * bits + 31) / 32 * 4;
  const std::size_t maskStride = (width + 31) / 32 * 4;
  std::string dib;
  Store32(dib, 0, 40);
  Store32(dib, 4, width);
  // An icon DIB counts the mask rows in its height.
  Store32(dib, 8, 2 * height);  // the colour rows and the mask rows
  Store16(dib, 12, 1);
  Store16(dib, 14, bits);
  Store32(dib, 16, 0);  // BI_RGB
  // For 32 by 32 at 4 bits this is (16 + 4) × 32 = 640.
  Store32(dib, 20, (colourStride + maskStride) * height);
  Store32(dib, 36, 0);  // the last header field: all colours important
  for (std::uint32_t colour : palette) Store32(dib, dib.size(), colour);  // blue, green, red, 0

  const std::size_t colours = dib.size();
  const std::size_t mask = colours + colourStride * height;
  dib.resize(mask + maskStride * height);
  // DIB rows run bottom-up, so image row 0 goes into the last stored line.
  for (std::size_t row = 0; row < height; ++row) {
    const std::size_t line = colours + colourStride * (height - 1 - row);
    const std::size_t maskLine = mask + maskStride * (height - 1 - row);
    for (std::size_t column = 0; column < width; ++column) {
      const std::uint32_t pixel = image.Pixels[row * width + column];
      if (bits <= 8) {
        const std::size_t index =
            transparent(pixel) ? 0 : std::find(palette.begin(), palette.end(), pixel & 0xFFFFFF) - palette.begin();
        // Pixels pack from the high bits of each byte. At 4 bits, column 2 lands in byte 1 shifted
        // by 4, and column 3 in byte 1 shifted by 0. The OR depends on the buffer still being zero
        // from the resize.
        const std::size_t bit = column * bits;
        char& packed = dib[line + bit / 8];
        packed = static_cast<char>(static_cast<unsigned char>(packed) | index << (8 - bits - bit % 8));
      } else if (bits == 24) {
        // Three bytes, blue, green, red; the alpha is dropped.
        Store(dib, line + column * 3, pixel & 0xFFFFFF, 3);
      } else {
        // The whole pixel, alpha included, so a transparent pixel keeps its colour bits here as
        // well.
        Store32(dib, line + column * 4, pixel);
      }
      // The AND mask is set for transparent pixels in every format, one bit per column, high bit
      // first.
      if (transparent(pixel)) {
        char& packed = dib[maskLine + column / 8];
        packed = static_cast<char>(static_cast<unsigned char>(packed) | 0x80u >> column % 8);
      }
    }
  }
  // The colour count is only given up to 16 colours; 256 would not fit the group entry's byte.
  return {dib, image.Width, image.Height, bits <= 4 ? 1 << bits : 0, bits};
}

PeFile WritePe(const PeDescription& description) {
  const bool plus = description.Format == PeFormat::Pe32Plus;
  std::vector<Resource> resources;
  // Icon IDs run on across groups: groups of three and two images name IDs 1–3 and 4–5.
  std::uint32_t iconId = 1;
  for (std::size_t group = 0; group < description.IconGroups.size(); ++group) {
    const auto& images = description.IconGroups[group];
    resources.push_back({kIconGroupType, static_cast<std::uint32_t>(group + 1), GroupDirectory(images, iconId)});
    for (const IconResource& image : images) resources.push_back({kIconType, iconId++, image.Data});
  }
  const bool hasResources = !resources.empty();
  ResourceSection rsrc = hasResources ? WriteResources(resources) : ResourceSection{};
  const std::uint32_t resourceSize = rsrc.Bytes.size();
  const std::uint32_t resourceRaw = AlignUp(resourceSize, kFileAlignment);
  const std::uint32_t codeOffset = kHeadersSize;
  // .text fills one file block after the headers, so the resources start at file offset 0x400.
  const std::uint32_t resourceOffset = codeOffset + kFileAlignment;
  // With 0x5F0 bytes of resources the image ends at 0x3000; without resources it ends at 0x2000.
  const std::uint32_t imageSize =
      hasResources ? kResourceAddress + AlignUp(resourceSize, kSectionAlignment) : kCodeAddress + kSectionAlignment;

  PeFile file;
  std::string& bytes = file.Bytes;
  bytes.assign(kHeadersSize, '\0');
  // The DOS header: its sizes cover the stub; e_lfanew names the PE header.
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Store16(bytes, 0x02, 0x90);    // bytes in the last page
  Store16(bytes, 0x04, 3);       // pages
  Store16(bytes, 0x08, 4);       // header paragraphs
  Store16(bytes, 0x0C, 0xFFFF);  // most paragraphs
  Store16(bytes, 0x10, 0xB8);    // initial SP
  Store16(bytes, 0x18, 0x40);    // relocations
  Store32(bytes, 0x3C, kPeHeader);
  bytes.replace(0x40, kDosStub.size(), kDosStub);

  const std::size_t coff = kPeHeader + 4;
  bytes.replace(kPeHeader, 4, "PE\0\0"sv);
  // Both sizes include 16 data directories of 8 bytes each, at +96 for PE32 and at +112 for PE32+.
  const std::uint32_t optionalSize = plus ? 240 : 224;
  const std::uint16_t sections = hasResources ? 2 : 1;
  Store16(bytes, coff, plus ? 0x8664 : 0x014C);  // x86-64 or i386
  Store16(bytes, coff + 2, sections);
  Store32(bytes, coff + 4, 0);  // no time stamp
  Store16(bytes, coff + 16, optionalSize);
  // An executable without relocations, line numbers or local symbols; 32-bit or large-address aware.
  Store16(bytes, coff + 18, plus ? 0x0023 : 0x010F);

  const std::size_t optional = coff + 20;
  Store16(bytes, optional, plus ? 0x20B : 0x10B);
  bytes[optional + 2] = 1;  // linker version 1.0
  Store32(bytes, optional + 4, kFileAlignment);  // code
  Store32(bytes, optional + 8, resourceRaw);     // initialised data
  Store32(bytes, optional + 16, kCodeAddress);   // the entry
  Store32(bytes, optional + 20, kCodeAddress);
  // PE32+ has an 8-byte image base at +24, in the place of PE32's base of data and 4-byte image
  // base.
  if (plus) {
    Store64(bytes, optional + 24, 0x140000000);
  } else {
    Store32(bytes, optional + 24, hasResources ? kResourceAddress : 0);
    Store32(bytes, optional + 28, 0x400000);
  }
  Store32(bytes, optional + 32, kSectionAlignment);
  Store32(bytes, optional + 36, kFileAlignment);
  const int systemMajor = plus ? 5 : 4;
  const int systemMinor = plus ? 2 : 0;
  Store16(bytes, optional + 40, systemMajor);
  Store16(bytes, optional + 42, systemMinor);
  Store16(bytes, optional + 48, systemMajor);
  Store16(bytes, optional + 50, systemMinor);
  Store32(bytes, optional + 56, imageSize);
  Store32(bytes, optional + 60, kHeadersSize);
  Store16(bytes, optional + 68, 2);  // the GUI subsystem
  std::size_t directories = 0;
  if (plus) {
    Store64(bytes, optional + 72, 0x100000);  // stack reserve, commit; heap reserve, commit
    Store64(bytes, optional + 80, 0x1000);
    Store64(bytes, optional + 88, 0x100000);
    Store64(bytes, optional + 96, 0x1000);
    Store32(bytes, optional + 108, 16);
    directories = optional + 112;
  } else {
    Store32(bytes, optional + 72, 0x100000);
    Store32(bytes, optional + 76, 0x1000);
    Store32(bytes, optional + 80, 0x100000);
    Store32(bytes, optional + 84, 0x1000);
    Store32(bytes, optional + 92, 16);
    directories = optional + 96;
  }
  if (hasResources) {
    // Data directory 2 is the resource table.
    Store32(bytes, directories + 2 * 8, kResourceAddress);
    Store32(bytes, directories + 2 * 8 + 4, resourceSize);
  }

  // The section table starts at 0x178 for PE32 and 0x188 for PE32+.
  const std::size_t table = optional + optionalSize;
  auto section = [&](std::size_t index, std::string_view name, std::uint32_t virtualSize, std::uint32_t address,
                     std::uint32_t rawSize, std::uint32_t rawOffset, std::uint32_t characteristics) {
    const std::size_t header = table + index * 40;
    bytes.replace(header, name.size(), name);
    Store32(bytes, header + 8, virtualSize);
    Store32(bytes, header + 12, address);
    Store32(bytes, header + 16, rawSize);
    Store32(bytes, header + 20, rawOffset);
    Store32(bytes, header + 36, characteristics);
  };
  // The virtual size is the 3 code bytes, while the raw size is the whole file block.
  section(0, ".text", kEntryCode.size(), kCodeAddress, kFileAlignment, codeOffset, 0x60000020);  // code, run, read
  if (hasResources)
    section(1, ".rsrc", resourceSize, kResourceAddress, resourceRaw, resourceOffset, 0x40000040);  // data, read

  // Zero-pads the code block so the resource section lands at its recorded file offset.
  bytes.resize(codeOffset + kFileAlignment);
  bytes.replace(codeOffset, kEntryCode.size(), kEntryCode);
  if (hasResources) {
    // Pads the section to the file alignment, to match its raw size in the section header.
    rsrc.Bytes.resize(resourceRaw);
    bytes += rsrc.Bytes;
  }

  PeLayout& layout = file.Layout;
  layout.PeHeader = kPeHeader;
  layout.SectionTable = table;
  if (hasResources) {
    layout.ResourceRoot = resourceOffset;
    layout.GroupTypeEntry = resourceOffset + rsrc.GroupTypeEntry;
    layout.FirstGroupData = resourceOffset + rsrc.FirstGroupData;
    for (std::size_t at : rsrc.IconDataEntries) layout.IconDataEntries.push_back(resourceOffset + at);
    for (std::size_t at : rsrc.IconData) layout.IconData.push_back(resourceOffset + at);
  }
  return file;
}

}  // namespace media
