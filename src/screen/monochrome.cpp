#include "screen/monochrome.h"

#include <array>

namespace vur {

namespace {

// The brightness of the PC colours 0-7 (black, blue, green, cyan, red, magenta, brown, light
// grey) as a VGA screen shows them, by the luma of their RGB values.
constexpr std::array<int, 8> kLuma = {0, 19, 100, 119, 51, 70, 101, 170};

}  // namespace

MonochromeStyle monochrome_style(std::uint8_t pc_attr) {
  const int fg = pc_attr & 7;
  const int bg = (pc_attr >> 4) & 7;
  MonochromeStyle style;
  // Text in its own background colour (a frame in the window's colour, say) goes with a
  // coloured background, so that a frame looks like its window.
  style.reverse = kLuma[bg] > kLuma[fg] || (bg == fg && bg != 0);
  style.bold = (pc_attr & 8) != 0;
  return style;
}

}  // namespace vur
