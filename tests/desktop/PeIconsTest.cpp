// The icon reader on programs written by media/PeWriter, whole and damaged.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "media/PeWriter.h"
#include "platform/desktop/PeIcons.h"
#include "platform/desktop/Png.h"
#include "tests/desktop/Pictures.h"

namespace {

using desktop::Image;
using media::DibFormat;
using media::IconResource;
using testing_desktop::Picture;
using testing_desktop::Transparency;

// Little-endian, as PE and bitmap fields are stored: the low byte first. Only the low 16 bits of
// value are written, and bytes must already reach at + 2.
void Put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}
// Two little-endian halves, the low half first.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}
// Builds the value from the highest byte down, so bytes[at] ends as the low byte; e.g. 01 02 03 04
// reads as 0x04030201.
std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int index = 3; index >= 0; --index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

// The reader sees exactly the bytes given, in a block of their size on the
// heap, so that the sanitizers catch a read past their end.
std::vector<Image> Read(std::string_view bytes) {
  // A vector of exactly the input's length leaves nothing readable after the last byte, unlike a
  // string's spare capacity or terminator.
  const std::vector<char> exact(bytes.begin(), bytes.end());
  return desktop::ReadPeIcons(std::string_view(exact.data(), exact.size()));
}

// Each inner vector becomes one icon group, in order; an empty outer list writes a program with no
// resources.
media::PeFile Program(std::vector<std::vector<IconResource>> groups, media::PeFormat format = media::PeFormat::Pe32) {
  return media::WritePe({format, std::move(groups)});
}

// Three images of the calendar's sizes, 16 colours with a transparent corner.
const Image kSmall = Picture(16, 16, 16, Transparency::Corner);
const Image kMedium = Picture(32, 32, 16, Transparency::Corner);
const Image kLarge = Picture(48, 48, 16, Transparency::Corner);
// Three 4-bit palette images in one group, in size order; the truncation test and several damaged
// rows start from a copy of it.
const media::PeFile kThreeSizes = Program({{media::MakeIconResource(kSmall, DibFormat::Palette4),
                                            media::MakeIconResource(kMedium, DibFormat::Palette4),
                                            media::MakeIconResource(kLarge, DibFormat::Palette4)}});

// A group of one 16-colour image of 32 pixels, with a change to its bytes.
std::string OneImageChanged(const std::function<void(std::string&, const media::PeLayout&)>& change) {
  // Layout gives the offsets of the fields that the change then overwrites in place in Bytes.
  media::PeFile file = Program({{media::MakeIconResource(kMedium, DibFormat::Palette4)}});
  change(file.Bytes, file.Layout);
  return file.Bytes;
}

// The root-relative offset of the first group's directory entry (in the type directory of groups).
std::size_t FirstGroupIdEntry(const std::string& bytes, const media::PeLayout& layout) {
  // The type entry's second word is the offset of the groups' directory from the root, its top bit
  // marking a subdirectory and cleared here; adding 16 skips that directory's header to its first
  // entry.
  return layout.ResourceRoot + (Get32(bytes, layout.GroupTypeEntry + 4) & 0x7FFFFFFF) + 16;
}

// A program to read and the images the reader must give, in order; an empty list means nothing may
// be read.
struct ReadRow {
  const char* name;
  std::function<std::string()> program;
  std::vector<Image> images;
};

// Whole programs come first, then programs with no icon, then one field set out of range, then
// resource trees that loop or name the wrong kind of entry.
const ReadRow kReadRows[] = {
    {"one image of 16 colours", [] { return Program({{media::MakeIconResource(kMedium, DibFormat::Palette4)}}).Bytes; },
     {kMedium}},
    {"16, 32 and 48 pixels, in the group's order",
     [] {
       return Program({{media::MakeIconResource(kLarge, DibFormat::Palette4),
                        media::MakeIconResource(kSmall, DibFormat::Palette4),
                        media::MakeIconResource(kMedium, DibFormat::Palette4)}})
           .Bytes;
     },
     {kLarge, kSmall, kMedium}},
    {"2 colours in rows padded to 32 bits",
     [] { return Program({{media::MakeIconResource(Picture(13, 7, 2, Transparency::Corner), DibFormat::Palette1)}}).Bytes; },
     {Picture(13, 7, 2, Transparency::Corner)}},
    {"256-colour palette",
     [] { return Program({{media::MakeIconResource(Picture(24, 24, 16), DibFormat::Palette8)}}).Bytes; },
     {Picture(24, 24, 16)}},
    {"24 bits, the AND mask making a pixel transparent",
     [] { return Program({{media::MakeIconResource(Picture(13, 7, 16, Transparency::Corner), DibFormat::Bgr24)}}).Bytes; },
     {Picture(13, 7, 16, Transparency::Corner)}},
    {"32 bits with alpha, 0 and 255 among it",
     [] { return Program({{media::MakeIconResource(Picture(32, 32, 16, Transparency::Graded), DibFormat::Bgra32)}}).Bytes; },
     {Picture(32, 32, 16, Transparency::Graded)}},
    {"32 bits, every alpha 0: the AND mask decides",
     [] {
       // A normal 32-bit image whose alpha is then wiped, so that only its AND mask still marks
       // the transparent corner.
       IconResource icon = media::MakeIconResource(kSmall, DibFormat::Bgra32);
       // Past the first 40 bytes, byte 3 of each 4-byte pixel is set to 0; the reader must then go
       // by the mask and still give kSmall with its opaque pixels.
       for (std::size_t pixel = 0; pixel < 16 * 16; ++pixel) icon.Data[40 + pixel * 4 + 3] = 0;
       return Program({{icon}}).Bytes;
     },
     {kSmall}},
    {"PE32+ (x86-64)",
     [] {
       return Program({{media::MakeIconResource(kSmall, DibFormat::Palette4),
                        media::MakeIconResource(Picture(48, 48, 16, Transparency::Graded), DibFormat::Bgra32)}},
                      media::PeFormat::Pe32Plus)
           .Bytes;
     },
     {kSmall, Picture(48, 48, 16, Transparency::Graded)}},
    {"the first of two groups",
     [] {
       return Program({{media::MakeIconResource(kSmall, DibFormat::Palette4)},
                       {media::MakeIconResource(kLarge, DibFormat::Palette4)}})
           .Bytes;
     },
     {kSmall}},
    {"an image stored as PNG is skipped",
     [] {
       const Image large = Picture(64, 64, 16, Transparency::Graded);
       // A PNG-stored 64 by 64 image leads the group; the reader passes over it and still reads
       // the image after it.
       return Program({{IconResource{desktop::EncodePng(large), 64, 64, 0, 32},
                        media::MakeIconResource(kSmall, DibFormat::Palette4)}})
           .Bytes;
     },
     {kSmall}},
    {"an entry naming no icon resource is skipped",
     [] {
       media::PeFile file = kThreeSizes;
       // The group data is a 6-byte header, then 14-byte entries; 6 + 12 is the id word of the
       // first entry, and id 77 names no icon, so only the second and third images are read.
       Put16(file.Bytes, file.Layout.FirstGroupData + 6 + 12, 77);
       return file.Bytes;
     },
     {kMedium, kLarge}},
    {"a group count past its entries reads the entries there are",
     [] {
       media::PeFile file = kThreeSizes;
       // Offset 4 of the group header is its entry count; 0xFFFF entries would run past the data,
       // so the reader must stop at the three that are there.
       Put16(file.Bytes, file.Layout.FirstGroupData + 4, 0xFFFF);
       return file.Bytes;
     },
     {kSmall, kMedium, kLarge}},
    {"32 bits with alpha need no AND mask",
     [] {
       media::PeFile file = Program({{media::MakeIconResource(Picture(32, 32, 16, Transparency::Graded), DibFormat::Bgra32)}});
       // The data size shrinks to header and pixels only, 40 + 32 * 32 * 4 = 4136 bytes, dropping
       // the 128-byte AND mask (32 rows of 4 bytes); the image must still read in full.
       Put32(file.Bytes, file.Layout.IconDataEntries[0] + 4, 40 + 32 * 32 * 4);
       return file.Bytes;
     },
     {Picture(32, 32, 16, Transparency::Graded)}},

    // No icon to read.
    {"empty file", [] { return std::string(); }, {}},
    {"a text file", [] { return std::string("MZ sample program\0\x01\x02", 20); }, {}},
    {"a program without resources", [] { return Program({}).Bytes; }, {}},
    {"resources without an icon group",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.GroupTypeEntry, 16); }); },
     {}},
    {"an empty icon group", [] { return Program({{}}).Bytes; }, {}},
    {"a group not of icons (cursors)",
     [] {
       // Offset 2 of the group header is its type; 2 marks cursors, so the group is refused.
       return OneImageChanged([](std::string& bytes, auto& layout) { Put16(bytes, layout.FirstGroupData + 2, 2); });
     },
     {}},

    // Offsets and sizes out of range.
    {"PE header offset past the end",
     [] { return OneImageChanged([](std::string& bytes, auto&) { Put32(bytes, 0x3C, 0xFFFFFFF0); }); }, {}},
    {"unknown optional header",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put16(bytes, layout.PeHeader + 24, 0x107); }); },
     {}},
    {"optional header too short for the resource directory",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put16(bytes, layout.PeHeader + 20, 100); }); },
     {}},
    {"a section count past the file",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put16(bytes, layout.PeHeader + 6, 0xFFFF); }); },
     {}},
    {"resource section data past the end of the file",
     [] {
       // Section entries are 40 bytes; the second one's word at +20, its file offset, is moved far
       // past the file's end.
       return OneImageChanged(
           [](std::string& bytes, auto& layout) { Put32(bytes, layout.SectionTable + 40 + 20, 0xFFFFFF00); });
     },
     {}},
    {"resource section size past the end of the file",
     [] {
       // The second section's raw size at +16 is made huge; kMedium is still expected, so the
       // reader keeps to the bytes the file does hold.
       return OneImageChanged(
           [](std::string& bytes, auto& layout) { Put32(bytes, layout.SectionTable + 40 + 16, 0xFFFFFFFF); });
     },
     {kMedium}},
    {"root directory with more entries than the section holds",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put16(bytes, layout.ResourceRoot + 14, 0xFFFF); }); },
     {}},
    {"icon data at an address outside every section",
     [] {
       // The data entry's first word is the image's relative address, moved outside every section.
       return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconDataEntries[0], 0x7FFF0000); });
     },
     {}},
    {"icon data size past its section",
     [] {
       // The data entry's second word, the image's size, made larger than its section.
       return OneImageChanged(
           [](std::string& bytes, auto& layout) { Put32(bytes, layout.IconDataEntries[0] + 4, 0xFFFFFFFF); });
     },
     {}},
    {"icon data entry offset past the section",
     [] {
       // Walks root, first type (the icons), its first id, then the language directory; each
       // directory's first entry starts 16 bytes in and holds its offset 4 bytes later, hence +20.
       return OneImageChanged([](std::string& bytes, auto& layout) {
         const std::size_t icons = layout.ResourceRoot + (Get32(bytes, layout.ResourceRoot + 20) & 0x7FFFFFFF);
         const std::size_t language = layout.ResourceRoot + (Get32(bytes, icons + 20) & 0x7FFFFFFF);
         // The language entry's offset, top bit clear so it names a data entry, now points far
         // past the section.
         Put32(bytes, language + 20, 0x7FFFFFF0);
       });
     },
     {}},
    {"bitmap header size past the data",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconData[0], 0xFFFFFFFF); }); },
     {}},
    {"bitmap width 0",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconData[0] + 4, 0); }); }, {}},
    {"bitmap width 257",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconData[0] + 4, 257); }); },
     {}},
    {"bitmap height negative",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconData[0] + 8, static_cast<std::uint32_t>(-64)); }); },
     {}},
    {"bitmap height past the data",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconData[0] + 8, 512); }); },
     {}},
    {"compressed bitmap",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconData[0] + 16, 2); }); },
     {}},
    {"16 bits a pixel",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put16(bytes, layout.IconData[0] + 14, 16); }); },
     {}},
    {"more palette entries than 4 bits index",
     [] { return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.IconData[0] + 32, 17); }); },
     {}},
    {"AND mask cut off",
     [] {
       // The size loses 4 bytes, one row of the 32-pixel AND mask, so the mask no longer fits and
       // the image is refused.
       return OneImageChanged([](std::string& bytes, auto& layout) {
         Put32(bytes, layout.IconDataEntries[0] + 4, Get32(bytes, layout.IconDataEntries[0] + 4) - 4);
       });
     },
     {}},

    // Trees whose offsets lead where they should not.
    {"the groups' type entry leads back to the root",
     [] {
       // 0x80000000 is offset 0 with the directory bit set: the groups' directory becomes the root
       // itself, a cycle the reader must leave.
       return OneImageChanged([](std::string& bytes, auto& layout) { Put32(bytes, layout.GroupTypeEntry + 4, 0x80000000); });
     },
     {}},
    {"the group's entry leads to its own directory",
     [] {
       return OneImageChanged([](std::string& bytes, auto& layout) {
         // The group's id entry now points at the groups' directory that holds it, another cycle.
         Put32(bytes, FirstGroupIdEntry(bytes, layout) + 4, Get32(bytes, layout.GroupTypeEntry + 4));
       });
     },
     {}},
    {"the group's entry leads back to the root",
     [] {
       // From the group's id entry straight back to the root, a cycle one level deeper.
       return OneImageChanged(
           [](std::string& bytes, auto& layout) { Put32(bytes, FirstGroupIdEntry(bytes, layout) + 4, 0x80000000); });
     },
     {}},
    {"the groups' type entry names no directory",
     [] {
       return OneImageChanged([](std::string& bytes, auto& layout) {
         // Clearing the top bit makes the same offset name a data entry rather than a directory,
         // which the reader refuses.
         Put32(bytes, layout.GroupTypeEntry + 4, Get32(bytes, layout.GroupTypeEntry + 4) & 0x7FFFFFFF);
       });
     },
     {}},
};

// Each row's program is made fresh; rows that change kThreeSizes change a copy, so no row affects
// another.
TEST(PeIconsTest, ReadsTheFirstGroupsImages) {
  for (const ReadRow& row : kReadRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Read(row.program()), row.images);
  }
}

// Cut anywhere, a program gives its images only where the file still holds
// the group (whose data comes last) and them all.
TEST(PeIconsTest, TruncatedFileGivesNoImageOrAll) {
  const std::string& whole = kThreeSizes.Bytes;
  const media::PeLayout& layout = kThreeSizes.Layout;
  // The group ends after its 6-byte header and three 14-byte entries, 48 bytes past
  // FirstGroupData.
  const std::size_t groupEnd = layout.FirstGroupData + 6 + 3 * 14;
  // The group lies after the last icon's data, so any cut that keeps the whole group keeps every
  // image too.
  ASSERT_GT(layout.FirstGroupData, layout.IconData.back());
  // Every length from 0 to the full size inclusive, so the empty file and the whole file are read
  // too.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const std::vector<Image> expected =
        length < groupEnd ? std::vector<Image>{} : std::vector<Image>{kSmall, kMedium, kLarge};
    // ASSERT stops at the first failing length rather than reporting every later one.
    ASSERT_EQ(Read(std::string_view(whole).substr(0, length)), expected)
        << "cut after " << length << " of " << whole.size() << " bytes";
  }
}

}  // namespace
