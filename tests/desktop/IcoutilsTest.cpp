// Independent readers of the programs we write: wrestool and icotool
// (icoutils) take the icons out of them, ImageMagick reads the pictures, and
// they must be what our reader reads. file and objdump read the sample
// medium's calendar.exe as the program it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "installer/CalendarPage.h"
#include "media/PeWriter.h"
#include "platform/desktop/PeIcons.h"
#include "tests/desktop/Pictures.h"
#include "tests/support/TempPrefix.h"

namespace {

namespace fs = std::filesystem;
using desktop::Image;
using media::DibFormat;
using testing_desktop::Picture;
using testing_desktop::Quoted;
using testing_desktop::RunCommand;
using testing_desktop::Transparency;

// The line of an output that holds a text, without its end; empty where none does.
std::string LineWith(const std::string& output, const std::string& text) {
  // Reads line by line, so a text split across two lines is never found; the first line that holds
  // it wins.
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.find(text) != std::string::npos) return line;
  return {};
}

// The words of a line, as a shell splits it.
std::vector<std::string> Words(const std::string& line) {
  // Stream extraction skips any run of spaces or tabs, so objdump's aligned columns come out as
  // one word each.
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first group's images as icotool writes them out of wrestool's .ico, in the group's order.
std::vector<Image> ReadWithIcoutils(const fs::path& program, const fs::path& folder) {
  // Emptied first so that pictures left by the previous row are not counted among this program's
  // images.
  fs::remove_all(folder);
  fs::create_directories(folder);
  int status = -1;
  // Type 14 is the icon-group resource type and name 1 the group with id 1; wrestool writes that
  // group out as one .ico file. Standard error joins the output so that a failure shows the tool's
  // message.
  const std::string extracted =
      RunCommand("wrestool -x --type=14 --name=1 -o " + Quoted(folder / "group.ico") + " " + Quoted(program) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << extracted;
  // icotool splits the .ico into one PNG per image, named by index and size as shown below.
  const std::string split = RunCommand("icotool -x -o " + Quoted(folder) + " " + Quoted(folder / "group.ico") + " 2>&1", &status);
  EXPECT_EQ(status, 0) << split;
  // group_<index>_<width>x<height>x<bits>.png
  std::vector<std::pair<int, fs::path>> pictures;
  // stoi reads the digits after "group_" and stops at the next underscore, so group_2_32x32x4.png
  // gives index 2.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with("group_") && file.ends_with(".png"))
      pictures.emplace_back(std::stoi(file.substr(6)), entry.path());
  }
  // Sorting by the numeric index keeps the group's order past nine images, where a sort by name
  // would put 10 before 2.
  std::sort(pictures.begin(), pictures.end());
  std::vector<Image> images;
  for (const auto& [index, path] : pictures) images.push_back(testing_desktop::ReadWithImageMagick(path));
  return images;
}

// Fully transparent pixels compare by alpha alone: their colour is nobody's to see.
Image WithoutHiddenColour(Image image) {
  // Alpha is the top byte: any pixel with alpha 0 becomes 0, so a transparent pixel that one
  // reader leaves black and the other leaves coloured compares equal.
  for (std::uint32_t& pixel : image.Pixels)
    if (pixel >> 24 == 0) pixel = 0;
  return image;
}

// One program to compare: a label for SCOPED_TRACE and a maker of its bytes, called only when the
// row is tested.
struct ProgramRow {
  const char* name;
  std::function<std::string()> program;
};

// A PE file of the given format holding a single icon group made of the given images, in their
// order.
std::string OneGroup(std::vector<media::IconResource> images, media::PeFormat format = media::PeFormat::Pe32) {
  return media::WritePe({format, {std::move(images)}}).Bytes;
}

// Beside the shipped calendar.exe, rows cover each DIB format the writer makes, transparency by
// mask and by alpha, and both PE32 and PE32+.
const ProgramRow kPrograms[] = {
    {"the sample medium's calendar.exe", [] { return ReadBytes(KESTU_CALENDAR_EXE); }},
    {"2 colours", [] { return OneGroup({media::MakeIconResource(Picture(13, 7, 2, Transparency::Corner), DibFormat::Palette1)}); }},
    {"256-colour palette", [] { return OneGroup({media::MakeIconResource(Picture(24, 24, 16), DibFormat::Palette8)}); }},
    {"24 bits with a transparent pixel",
     [] { return OneGroup({media::MakeIconResource(Picture(16, 16, 16, Transparency::Corner), DibFormat::Bgr24)}); }},
    {"32 bits with alpha",
     [] { return OneGroup({media::MakeIconResource(Picture(32, 32, 16, Transparency::Graded), DibFormat::Bgra32)}); }},
    {"PE32+ with 16 colours and 32 bits",
     [] {
       return OneGroup({media::MakeIconResource(Picture(16, 16, 16, Transparency::Corner), DibFormat::Palette4),
                        media::MakeIconResource(Picture(48, 48, 16, Transparency::Graded), DibFormat::Bgra32)},
                       media::PeFormat::Pe32Plus);
     }},
};

TEST(IcoutilsTest, ToolsReadTheIconsWeRead) {
  // Every row writes to the same program.exe and icons folder inside one temporary folder, each
  // row replacing the last.
  const testing_support::TempPrefix folder;
  for (const ProgramRow& row : kPrograms) {
    SCOPED_TRACE(row.name);
    const std::string bytes = row.program();
    const fs::path program = folder.Base() / "program.exe";
    testing_desktop::WriteBytes(program, bytes);
    // Our reader works on the bytes in memory while the tools read the same bytes from disk.
    const std::vector<Image> ours = desktop::ReadPeIcons(bytes);
    const std::vector<Image> theirs = ReadWithIcoutils(program, folder.Base() / "icons");
    // Two empty results would pass the size check, so ours must find at least one image.
    ASSERT_FALSE(ours.empty());
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t index = 0; index < ours.size(); ++index)
      EXPECT_EQ(WithoutHiddenColour(ours[index]), WithoutHiddenColour(theirs[index])) << "image " << index;
  }
}

// calendar.exe's icons must be exactly the installer's drawn calendar page at 16, 32 and 48
// pixels, in that order, and nothing more.
TEST(CalendarExeTest, IconIsTheCalendarPageAtThreeSizes) {
  const std::vector<Image> images = desktop::ReadPeIcons(ReadBytes(KESTU_CALENDAR_EXE));
  std::vector<Image> expected;
  // Each expected image is square, its pixels drawn by the installer at that size.
  for (int size : {16, 32, 48}) expected.push_back({size, size, installer::DrawCalendarPage(size)});
  EXPECT_EQ(images, expected);
}

TEST(CalendarExeTest, IndependentReadersSeeAWindowsProgram) {
  const std::string program = Quoted(KESTU_CALENDAR_EXE);
  // file must recognise a 32-bit Windows GUI program for x86.
  EXPECT_NE(RunCommand("file -b " + program).find("PE32 executable (GUI) Intel 80386, for MS Windows"),
            std::string::npos);

  // objdump -x prints every header; each checked text must appear somewhere in that output.
  const std::string headers = RunCommand("objdump -x " + program + " 2>&1");
  for (const char* line : {"file format pei-i386", "AddressOfEntryPoint\t00001000", "Subsystem\t\t00000002\t(Windows GUI)"})
    EXPECT_NE(headers.find(line), std::string::npos) << line << "\n" << headers;
  // Sections: index, name, size, address, load address, file offset, alignment.
  EXPECT_EQ(Words(LineWith(headers, "0 .text ")), (std::vector<std::string>{"0", ".text", "00000003", "00401000",
                                                                          "00401000", "00000200", "2**2"}))
      << headers;
  // Only the .rsrc section's address (word 3) and file offset (word 5) are fixed here; its size
  // follows from the icons and is not checked.
  const std::vector<std::string> resourceSection = Words(LineWith(headers, "1 .rsrc "));
  ASSERT_EQ(resourceSection.size(), 7u) << headers;
  EXPECT_EQ(resourceSection[3], "00402000");
  EXPECT_EQ(resourceSection[5], "00000400");
  // Data directory entry 2 must hold the relative address 0x2000, the same place as .rsrc at
  // 00402000.
  EXPECT_NE(LineWith(headers, "Entry 2 00002000 ").find("Resource Directory"), std::string::npos) << headers;
  // The entry: eax = 0, return.
  const std::string code = RunCommand("objdump -d " + program + " 2>&1");
  // The three bytes of .text disassemble to exactly these two instructions, one per line.
  EXPECT_EQ(Words(LineWith(code, "401000:")), (std::vector<std::string>{"401000:", "31", "c0", "xor", "%eax,%eax"}))
      << code;
  EXPECT_EQ(Words(LineWith(code, "401002:")), (std::vector<std::string>{"401002:", "c3", "ret"})) << code;

  // wrestool -l must list one icon group (type 14) and three icons (type 3) with ids 1 to 3.
  const std::string listed = RunCommand("wrestool -l " + program + " 2>&1");
  for (const char* line : {"--type=14 --name=1 ", "--type=3 --name=1 ", "--type=3 --name=2 ", "--type=3 --name=3 "})
    EXPECT_NE(listed.find(line), std::string::npos) << line << "\n" << listed;
  // The group piped through icotool -l: three 16-colour images at 16, 32 and 48 pixels, in index
  // order, and no other line.
  const std::string group = RunCommand("wrestool -x --type=14 " + program + " | icotool -l - 2>&1");
  EXPECT_EQ(group,
            "--icon --index=1 --width=16 --height=16 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=3 --width=48 --height=48 --bit-depth=4 --palette-size=16\n");
}

// The same bytes from every build: the generator writes them again, and the
// header holds no time stamp.
TEST(CalendarExeTest, SameBytesOnEveryBuild) {
  // The generator writes a second copy into a temporary folder, to be compared byte for byte with
  // the build's copy.
  const testing_support::TempPrefix folder;
  const fs::path again = folder.Base() / "calendar.exe";
  int status = -1;
  RunCommand(Quoted(KESTU_MAKE_CALENDAR_EXE) + " " + Quoted(again), &status);
  ASSERT_EQ(status, 0);
  const std::string built = ReadBytes(KESTU_CALENDAR_EXE);
  EXPECT_EQ(ReadBytes(again), built);
  ASSERT_GT(built.size(), 0x88u);
  // The PE signature at 0x80 fixes the header's place; the four bytes 8 past it, after the 2-byte
  // machine and 2-byte section count, are the time stamp, which must be zero.
  EXPECT_EQ(built.substr(0x80, 4), std::string("PE\0\0", 4));
  EXPECT_EQ(built.substr(0x88, 4), std::string(4, '\0')) << "TimeDateStamp";
}

TEST(CalendarExeTest, GeneratorFailsWithAMessageAndWritesNothing) {
  const testing_support::TempPrefix folder;
  // A path inside a folder that does not exist, so the generator cannot write its file.
  const fs::path missing = folder.Base() / "no such folder" / "calendar.exe";
  int status = -1;
  const std::string output = RunCommand(Quoted(KESTU_MAKE_CALENDAR_EXE) + " " + Quoted(missing) + " 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("make_calendar_exe: cannot write"), std::string::npos) << output;
  // The generator creates no folder on the way: the missing parent must still be missing after the
  // run.
  EXPECT_FALSE(fs::exists(missing.parent_path()));
}

}  // namespace
