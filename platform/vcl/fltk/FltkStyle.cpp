/*
 * Maps the class library's colours, fonts and sizes onto FLTK's, and decides where a window goes
 * on the screen. ToTextStyle builds a TextStyle from a font, and ApplyLabelStyle or
 * ApplyInputStyle set it on a widget. For placement, PlaceCentred positions a window before it is
 * shown, using a zero frame when the frame is not known yet. CentreShown repeats the centring once
 * ShownFrameExtents can give the frame. Both go through CentredOrigin, which centres the window
 * with CentredClientOrigin and then applies KeptWithin when an area is given.
 */
#include "platform/vcl/fltk/FltkStyle.h"

#include <algorithm>
#include <cmath>

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "platform/base/codepage.h"

namespace vcl::fltk {
namespace {

// Compares without regard to case, using AnsiToLower on each byte, so "Arial Black" contains
// "arial".
bool Contains(std::string_view text, std::string_view word) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = win32::AnsiToLower(c);
    return out;
  };
  return lower(text).find(lower(word)) != std::string::npos;
}

}  // namespace

Fl_Color ToFlColor(TColor color) {
  // Each system colour becomes a fixed grey, white or black rather than a desktop setting; any
  // system colour not listed falls back to button-face grey.
  if (IsSystemColor(color)) {
    switch (color) {
      case clWindow: return fl_rgb_color(255, 255, 255);
      case clWindowText: return fl_rgb_color(0, 0, 0);
      case clBtnFace: return fl_rgb_color(192, 192, 192);
      default: return fl_rgb_color(192, 192, 192);
    }
  }
  return fl_rgb_color(static_cast<uchar>(RedOf(color)), static_cast<uchar>(GreenOf(color)),
                      static_cast<uchar>(BlueOf(color)));
}

Fl_Font ToFlFont(const TFont& font) {
  // Only a style equal to Bold picks a bold face.
  const bool bold = font.Style == FontStyle::Bold;
  // "MS Sans Serif" holds "Serif" too: the sans test comes first.
  if (Contains(font.Name, "sans") || Contains(font.Name, "arial") ||
      Contains(font.Name, "helvetica"))
    return bold ? FL_HELVETICA_BOLD : FL_HELVETICA;
  // This is tested before the serif names, so a name such as "Courier New" gives Courier. A name
  // matching none of the lists gets Helvetica.
  if (Contains(font.Name, "courier") || Contains(font.Name, "mono"))
    return bold ? FL_COURIER_BOLD : FL_COURIER;
  if (Contains(font.Name, "times") || Contains(font.Name, "serif") ||
      Contains(font.Name, "roman"))
    return bold ? FL_TIMES_BOLD : FL_TIMES;
  return bold ? FL_HELVETICA_BOLD : FL_HELVETICA;
}

int ToFlFontSize(int height, double scale) {
  // A positive height drops its leading: height 10 at scale 1.5 gives 8 * 1.5 = 12, and height -11
  // at scale 1.25 gives 13.75, rounded to 14. A height of 0 is raised to size 1.
  const double pixels = height < 0 ? -height : height * 0.8;
  return std::max(1, static_cast<int>(std::lround(pixels * scale)));
}

// std::lround rounds halves away from zero, so 5 at scale 1.5 gives 8.
int Scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

TextStyle ToTextStyle(const TFont& font, double scale, Fl_Color faceColor) {
  return {ToFlFont(font), ToFlFontSize(font.Height, scale), ToFlColor(font.Color), faceColor};
}

void ApplyLabelStyle(Fl_Widget& widget, const TextStyle& style) {
  widget.labelfont(style.Font);
  widget.labelsize(style.Size);
  widget.labelcolor(style.TextColor);
  widget.color(style.FaceColor);
}

void ApplyInputStyle(Fl_Input_& input, const TextStyle& style) {
  input.textfont(style.Font);
  input.textsize(style.Size);
  input.textcolor(style.TextColor);
  input.color(style.FaceColor);
}

Point CentredClientOrigin(const ScreenArea& area, int width, int height, const FrameExtents& frame) {
  const int outerWidth = width + frame.Left + frame.Right;
  const int outerHeight = height + frame.Top + frame.Bottom;
  // For a 1920-wide area, a 400-wide client and 8-pixel side frames, the outer width is 416 and x
  // is 752 + 8 = 760. A window wider than the area gets an offset of 0.
  return {area.Left + std::max(0, (area.Width - outerWidth) / 2) + frame.Left,
          area.Top + std::max(0, (area.Height - outerHeight) / 2) + frame.Top};
}

Point KeptWithin(const ScreenArea& area, Point origin, int width, int height,
                 const FrameExtents& frame) {
  auto keep = [](int start, int size, int areaStart, int areaSize) {
    // Capping first and raising second means the area's start wins when the window is larger. In a
    // 1000-wide area, a 300-wide window starting at 900 moves to 700.
    start = std::min(start, areaStart + areaSize - size);
    return std::max(start, areaStart);
  };
  return {keep(origin.X - frame.Left, width + frame.Left + frame.Right, area.Left, area.Width) + frame.Left,
          keep(origin.Y - frame.Top, height + frame.Top + frame.Bottom, area.Top, area.Height) + frame.Top};
}

double FittingScale(double scale, int designWidth, int designHeight, const ScreenArea& area,
                    const FrameExtents& frame) {
  const int roomWidth = area.Width - frame.Left - frame.Right;
  const int roomHeight = area.Height - frame.Top - frame.Bottom;
  // Shrinks the scale and never enlarges it. A room of 1000 for a design width of 800 caps a scale
  // of 1.5 at 1.25. A non-positive size leaves that axis unconstrained.
  if (designWidth > 0 && roomWidth > 0)
    scale = std::min(scale, static_cast<double>(roomWidth) / designWidth);
  if (designHeight > 0 && roomHeight > 0)
    scale = std::min(scale, static_cast<double>(roomHeight) / designHeight);
  return scale;
}

namespace {

Point CentredOrigin(const Placement& placement, int width, int height, const FrameExtents& frame) {
  const Point origin = CentredClientOrigin(placement.Screen, width, height, frame);
  return placement.Within ? KeptWithin(*placement.Within, origin, width, height, frame) : origin;
}

}  // namespace

bool PlaceCentred(Fl_Window& window, const Placement& placement) {
  const std::optional<FrameExtents> frame = KnownFrameExtents(placement.Kind);
  const Point origin = CentredOrigin(placement, window.w(), window.h(), frame.value_or(FrameExtents{}));
  window.position(origin.X, origin.Y);
  // Returns false so that the caller knows to call CentreShown once the window is shown.
  return frame.has_value();
}

void CentreShown(Fl_Window& window, const Placement& placement) {
  const std::optional<FrameExtents> frame = ShownFrameExtents(window, placement.Kind);
  if (!frame) return;
  const Point origin = CentredOrigin(placement, window.w(), window.h(), *frame);
  // Leaves the window alone when it is already in place.
  if (origin.X != window.x() || origin.Y != window.y()) window.position(origin.X, origin.Y);
}

Mnemonic ParseMnemonic(std::string_view caption) {
  Mnemonic result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      // "&&" adds one literal '&', and only the first single marker counts. For example, "Save
      // &As" gives "Save As", index 5 and key 'a'. A trailing '&' stays in the text.
      if (caption[i] != '&' && result.UnderlineIndex < 0) {
        result.UnderlineIndex = static_cast<int>(result.Text.size());
        result.Key = win32::AnsiToLower(caption[i]);
      }
    }
    result.Text += caption[i];
  }
  return result;
}

void DrawCaption(const std::string& caption, int x, int y, int w, int h, Fl_Align align) {
  // FLTK underlines the character after '&' when asked to; '@' stays a plain character.
  const char saved = fl_draw_shortcut;
  fl_draw_shortcut = 1;
  fl_draw(caption.c_str(), x, y, w, h, align, nullptr, 0);
  // Restores the global flag so that other FLTK drawing keeps its own shortcut handling.
  fl_draw_shortcut = saved;
}

}  // namespace vcl::fltk
