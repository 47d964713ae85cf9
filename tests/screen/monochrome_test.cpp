#include "screen/monochrome.h"

#include <gtest/gtest.h>

#include "screen/attributes.h"

namespace vur {
namespace {

MonochromeStyle normal() {
  return {false, false};
}
MonochromeStyle reverse() {
  return {true, false};
}
MonochromeStyle bold() {
  return {false, true};
}
MonochromeStyle reverse_bold() {
  return {true, true};
}

TEST(Monochrome, TheScreensAttributesAndTheirHighlights) {
  struct Case {
    int attr;
    MonochromeStyle style;
  };
  const Case cases[] = {
      {0x07, normal()},        // the screen
      {0x70, reverse()},       // the windows of the layout
      {0x74, reverse()},       // their frames
      {0x7F, reverse_bold()},  // a white frame looks like its grey window
      {0x7E, reverse_bold()},  //
      {0x34, reverse()},       // the main window
      {0x1E, bold()},          // title and hint lines
      {0x71, reverse()},       // the main menu and the pickers...
      {0x17, normal()},        // ...and their highlight
      {0x3E, reverse_bold()},  // the answer menus...
      {0x6B, bold()},          // ...and their highlight
      {0x4F, bold()},          // error boxes
      {0x00, normal()},        //
      {0x08, bold()},          //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    EXPECT_EQ(monochrome_style(static_cast<std::uint8_t>(c.attr)), c.style);
  }
}

TEST(Monochrome, EveryHighlightDiffersFromWhatItHighlights) {
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    if ((attr & 7) == ((attr >> 4) & 7)) continue;  // text in its background's colour
    EXPECT_NE(monochrome_style(attr).reverse, monochrome_style(reverse_attribute(attr)).reverse)
        << std::hex << a;
  }
}

}  // namespace
}  // namespace vur
