// The scale of a window lowered to fit the screen's work area with its frame.
#include "platform/vcl/fltk/FltkStyle.h"

#include <gtest/gtest.h>

namespace {

using vcl::fltk::FittingScale;
using vcl::fltk::FrameExtents;
using vcl::fltk::kAssumedFrame;
using vcl::fltk::Scaled;
using vcl::fltk::ScreenArea;

TEST(FittingScale, KeepsTheDesktopsScaleWhereTheWindowFitsElseTheLargestThatFits) {
  // The exact-fit row, with a 624x296 area around a 622x271 client, shows that this frame adds 2
  // in width and 25 in height.
  const FrameExtents openbox{1, 1, 24, 1};
  const struct {
    const char* name;
    double scale;
    ScreenArea area;
    FrameExtents frame;
    int width;   // the client area at the scale returned
    int height;
  } rows[] = {
      {"a window that fits keeps the desktop's scale", 1.6, {0, 0, 1280, 1024}, openbox, 995, 434},
      {"800x600 at Xft.dpi 192: as wide as the screen less the frame", 1.6, {0, 0, 800, 600}, openbox,
       798, 348},
      {"a panel's strip off the work area counts", 1.6, {0, 0, 1000, 600}, openbox, 995, 434},
      {"a short work area lowers the scale by the height", 1.6, {0, 30, 1280, 300}, openbox, 631,
       275},
      {"a window that fits exactly keeps its scale", 1.0, {0, 0, 624, 296}, openbox, 622, 271},
      {"no frame told: the assumed one", 1.6, {0, 0, 800, 600}, kAssumedFrame, 784, 342},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // 622x271 is the client size at scale 1. For example, on 800x600 at 1.6, 622*1.6=995 exceeds
    // 800-2=798. The scale falls to about 798/622=1.283, and the height 271*1.283 rounds to 348,
    // well within 600-25.
    const double scale = FittingScale(row.scale, 622, 271, row.area, row.frame);
    EXPECT_LE(scale, row.scale);
    EXPECT_EQ(Scaled(622, scale), row.width);
    EXPECT_EQ(Scaled(271, scale), row.height);
    // Checks the frame as well as the client, so a frame left out of the fit would fail here.
    EXPECT_LE(Scaled(622, scale) + row.frame.Left + row.frame.Right, row.area.Width);
    EXPECT_LE(Scaled(271, scale) + row.frame.Top + row.frame.Bottom, row.area.Height);
  }
}

}  // namespace
