// The picture of the program's icons: a calendar page. The installer shows
// it as its main icon (32 pixels); calendar.exe on the sample medium carries
// it at 16, 32 and 48.
#pragma once

#include <cstdint>
#include <vector>

namespace installer {

// The page drawn in a square of size pixels, 0xAARRGGBB row by row from the
// top, in four colours. The design is 32 pixels; 16 has its own, larger
// sizes scale each rectangle of the 32-pixel design.
std::vector<std::uint32_t> DrawCalendarPage(int size);

}  // namespace installer
