// Writes the sample medium's calendar.exe: a small Windows program whose
// icon is the calendar page at 16, 32 and 48 pixels in 16 colours.
//   make_calendar_exe OUTPUT
#include <cstdio>
#include <exception>
#include <filesystem>

#include "installer/CalendarPage.h"
#include "media/PeWriter.h"
#include "media/WholeFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_calendar_exe OUTPUT\n");
    return 2;
  }
  const std::filesystem::path output = argv[1];
  try {
    media::PeDescription program;
    program.IconGroups.emplace_back();
    for (int size : {16, 32, 48}) {
      const desktop::Image page{size, size, installer::DrawCalendarPage(size)};
      program.IconGroups.back().push_back(media::MakeIconResource(page, media::DibFormat::Palette4));
    }
    const std::string bytes = media::WritePe(program).Bytes;

    if (!media::WriteWholeFile(output, bytes, "make_calendar_exe")) return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_calendar_exe: %s\n", error.what());
    return 1;
  }
  return 0;
}
