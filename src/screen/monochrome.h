// How a PC attribute shows on a terminal without colours: reverse video and bold only.
#pragma once

#include <cstdint>

namespace vur {

struct MonochromeStyle {
  bool reverse = false;
  bool bold = false;
  bool operator==(const MonochromeStyle&) const = default;
};

// Dark text on a lighter background is reverse video, light text on a darker one is normal;
// a bright foreground is bold. Because a highlight swaps the two colours (reverse_attribute),
// every highlighted item differs from the item beside it whenever its colours differ.
MonochromeStyle monochrome_style(std::uint8_t pc_attr);

}  // namespace vur
