// PNG files as the desktop's icons: read back by ImageMagick and checked by
// pngcheck (chunk CRCs, the zlib stream and its Adler-32).
#include <gtest/gtest.h>

#include "platform/desktop/Png.h"
#include "tests/desktop/Pictures.h"
#include "tests/support/TempPrefix.h"

namespace {

using desktop::Image;
using testing_desktop::Picture;
using testing_desktop::Transparency;

// One picture to encode, with its label for SCOPED_TRACE.
struct PngRow {
  const char* name;
  Image image;
};

// From a single pixel to data over several deflate stored blocks, with opaque, corner-transparent
// and graded alpha; 3 * (1 + 4 * 5461) = 65535 bytes, the most one stored block holds.
const PngRow kPngRows[] = {
    {"one opaque pixel", Picture(1, 1, 1)},
    {"16 by 16, opaque", Picture(16, 16, 7)},
    {"48 by 48, alpha from 0 to 255", Picture(48, 48, 16, Transparency::Graded)},
    {"a transparent pixel keeps its alpha 0", Picture(32, 32, 4, Transparency::Corner)},
    {"not square", Picture(13, 5, 3, Transparency::Graded)},
    // 3 rows of 1 + 4 * 5461 bytes: exactly one full stored block.
    {"data of exactly one stored block", Picture(5461, 3, 5)},
    {"data over several stored blocks", Picture(200, 300, 16, Transparency::Graded)},
};

// Each row's PNG must pass pngcheck, be RGB with alpha, and read back through ImageMagick as
// exactly the same pixels.
TEST(PngTest, IndependentReadersReadThePicture) {
  const testing_support::TempPrefix folder;
  for (const PngRow& row : kPngRows) {
    SCOPED_TRACE(row.name);
    const std::string png = desktop::EncodePng(row.image);
    const auto file = folder.Base() / "picture.png";
    testing_desktop::WriteBytes(file, png);

    int status = -1;
    const std::string report = testing_desktop::RunCommand("pngcheck -v " + testing_desktop::Quoted(file) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    // pngcheck's verbose report must name the RGB+alpha colour type, even for an opaque picture.
    EXPECT_NE(report.find("RGB+alpha"), std::string::npos) << report;
    EXPECT_EQ(testing_desktop::ReadWithImageMagick(file), row.image);
  }
}

TEST(PngTest, SameImageSameBytes) {
  const Image image = Picture(16, 16, 5, Transparency::Graded);
  // Encoding twice must give identical bytes, so nothing in the file changes from run to run.
  EXPECT_EQ(desktop::EncodePng(image), desktop::EncodePng(image));
}

TEST(PngTest, NoFileForAnImageWithoutItsPixels) {
  const struct {
    const char* name;
    Image image;
  } rows[] = {
      {"no width", {0, 4, {}}},
      {"no height", {4, 0, {}}},
      {"negative width", {-2, -2, std::vector<std::uint32_t>(4)}},
      {"fewer pixels than its size", {4, 4, std::vector<std::uint32_t>(15)}},
      {"more pixels than its size", {4, 4, std::vector<std::uint32_t>(17)}},
  };
  // An empty string means no file; e.g. the negative row has (-2) * (-2) = 4 pixels, matching its
  // product, and must still be refused.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(desktop::EncodePng(row.image), "");
  }
}

}  // namespace
