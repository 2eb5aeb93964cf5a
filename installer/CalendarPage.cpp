// The red letters JAN on white across the top; below them a black field with
// four rows of four white day cells, thirteen of which carry a small blue
// square.
#include "installer/CalendarPage.h"

#include <array>
#include <string_view>

namespace installer {

namespace {

constexpr int kDesignSize = 32;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

// The letters, five pixels wide and seven high.
constexpr std::array<std::array<std::string_view, 7>, 3> kLetters = {{
    {"00111", "00010", "00010", "00010", "10010", "10010", "01100"},  // J
    {"01110", "10001", "10001", "11111", "10001", "10001", "10001"},  // A
    {"10001", "11001", "11001", "10101", "10011", "10011", "10001"},  // N
}};
constexpr int kLettersLeft = 6;
constexpr int kLettersTop = 1;
constexpr int kLetterAdvance = 7;

// The black field below the white strip, and its day cells.
constexpr int kFieldTop = 9;
constexpr int kCellLeft = 1;
constexpr int kCellTop = 11;
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 4;
constexpr int kCellStepX = 8;
constexpr int kCellStepY = 5;
constexpr int kMarkedCells = 13;  // the first thirteen in reading order

// At 16 pixels the day cells keep their black gaps only when drawn for that
// size: 2 by 2 with a blue pixel, below a white strip with a red bar for the
// month's name.
constexpr int kSmallSize = 16;
constexpr int kSmallFieldTop = 3;
constexpr int kSmallCellLeft = 1;
constexpr int kSmallCellTop = 4;
constexpr int kSmallCellSide = 2;
constexpr int kSmallCellStep = 3;
constexpr int kSmallCellStepX = 4;

}  // namespace

std::vector<std::uint32_t> DrawCalendarPage(int size) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, kWhite);
  auto put = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) pixels[static_cast<std::size_t>(y) * size + x] = colour;
  };

  if (size == kSmallSize) {
    put(3, 1, 13, 2, kRed);
    put(0, kSmallFieldTop, size, size, kBlack);
    for (int cell = 0; cell < 16; ++cell) {
      const int left = kSmallCellLeft + (cell % 4) * kSmallCellStepX;
      const int top = kSmallCellTop + (cell / 4) * kSmallCellStep;
      put(left, top, left + kSmallCellSide, top + kSmallCellSide, kWhite);
      if (cell < kMarkedCells) put(left + 1, top + 1, left + 2, top + 2, kBlue);
    }
    return pixels;
  }

  // A design coordinate at this size, rounded to the nearest pixel edge.
  auto scaled = [size](int design) { return (design * size + kDesignSize / 2) / kDesignSize; };
  auto fill = [&](int left, int top, int width, int height, std::uint32_t colour) {
    put(scaled(left), scaled(top), scaled(left + width), scaled(top + height), colour);
  };

  for (std::size_t letter = 0; letter < kLetters.size(); ++letter)
    for (int row = 0; row < 7; ++row)
      for (int column = 0; column < 5; ++column)
        if (kLetters[letter][row][column] == '1')
          fill(kLettersLeft + static_cast<int>(letter) * kLetterAdvance + column, kLettersTop + row, 1, 1, kRed);

  fill(0, kFieldTop, kDesignSize, kDesignSize - kFieldTop, kBlack);
  for (int cell = 0; cell < 16; ++cell) {
    const int left = kCellLeft + (cell % 4) * kCellStepX;
    const int top = kCellTop + (cell / 4) * kCellStepY;
    fill(left, top, kCellWidth, kCellHeight, kWhite);
    if (cell < kMarkedCells) fill(left + 2, top + 1, 2, 2, kBlue);
  }
  return pixels;
}

}  // namespace installer
