// The faces the window carries in the program itself, so that its texts
// have the metrics they were laid out for on any desktop, whatever fonts it
// has or lacks: each window backend installs them for itself.
#pragma once

#include <cstddef>
#include <span>

namespace vcl {

// One carried face: a TrueType file held in the program.
struct CarriedFace {
  const char* Family;
  const char* Style;
  const unsigned char* Data;
  std::size_t Size;
};

// The carried faces: Liberation Serif Bold, Liberation Sans Bold and
// Regular, the stand-ins metric for metric for the faces the layouts name,
// cut to the characters of code page 1252 when the program was built and
// renamed Kestu Serif and Kestu Sans, as their licence asks of a modified
// face (generated source, cmake/CarriedFaces.cmake).
std::span<const CarriedFace> CarriedFaceFiles();

}  // namespace vcl
