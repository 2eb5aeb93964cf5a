// Prints the installer's form resource as bash assignments, for the
// end-to-end cases to find the controls in a screenshot by the same figures
// the window is built from:
//
//   FORM_NAME, FORM_CLIENT_WIDTH, FORM_CLIENT_HEIGHT, FORM_PIXELS_PER_INCH,
//   FORM_COLOUR (R,G,B)
//   CONTROL_PARENT[name]       the parent's name, FORM_NAME for the form
//   CONTROL_BOUNDS[name]       "LEFT TOP WIDTH HEIGHT" in the parent, at FORM_PIXELS_PER_INCH
//   CONTROL_CAPTION[name]      caption, or the text of an edit
//   CONTROL_FONT_HEIGHT[name]  the font's height as the resource stores it (negative: pixels)
//   CONTROL_FONT_COLOUR[name]  R,G,B
//
// The arrays are to be declared associative (declare -A) by the reader. A
// system colour has no fixed value (the backend chooses it) and is left out,
// so that a reader that expects one fails on the unset entry.
#include <iostream>
#include <string>
#include <string_view>

#include "installer/Installu.h"

namespace {

// A word quoted for bash: in single quotes, each quote closed, escaped and reopened.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// A name is used as an array key unquoted: letters, digits and underscores only.
bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::string Rgb(vcl::TColor color) {
  return std::to_string(vcl::RedOf(color)) + "," + std::to_string(vcl::GreenOf(color)) + "," +
         std::to_string(vcl::BlueOf(color));
}

}  // namespace

int main() {
  const vcl::FormDescription& form = Form1Resource();
  if (!IsPlainName(form.Name)) {
    std::cerr << "e2e_form_layout: the form's name \"" << form.Name << "\" cannot be a shell key\n";
    return 1;
  }
  std::cout << "FORM_NAME=" << form.Name << '\n'
            << "FORM_CLIENT_WIDTH=" << form.ClientWidth << '\n'
            << "FORM_CLIENT_HEIGHT=" << form.ClientHeight << '\n'
            << "FORM_PIXELS_PER_INCH=" << form.Metrics.PixelsPerInch << '\n';
  if (!vcl::IsSystemColor(form.Color)) std::cout << "FORM_COLOUR=" << Rgb(form.Color) << '\n';
  for (const vcl::ComponentDescription& control : form.Components) {
    if (!IsPlainName(control.Name) || !(control.Parent.empty() || IsPlainName(control.Parent))) {
      std::cerr << "e2e_form_layout: the control \"" << control.Name << "\" in \"" << control.Parent
                << "\" cannot be a shell key\n";
      return 1;
    }
    const std::string key = "[" + std::string(control.Name) + "]=";
    const vcl::Bounds& bounds = control.Bounds;
    const std::string boundsText = std::to_string(bounds.Left) + " " + std::to_string(bounds.Top) + " " +
                                   std::to_string(bounds.Width) + " " + std::to_string(bounds.Height);
    std::cout << "CONTROL_PARENT" << key << (control.Parent.empty() ? form.Name : control.Parent) << '\n'
              << "CONTROL_BOUNDS" << key << Quoted(boundsText) << '\n'
              << "CONTROL_CAPTION" << key << Quoted(control.Caption) << '\n'
              << "CONTROL_FONT_HEIGHT" << key << control.Font.Height << '\n';
    if (!vcl::IsSystemColor(control.Font.Color))
      std::cout << "CONTROL_FONT_COLOUR" << key << Rgb(control.Font.Color) << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}
