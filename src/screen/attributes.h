// PC text attributes: high nibble background, low nibble foreground.
#pragma once

#include <cstdint>

namespace vur {

// The highlight of an attribute: foreground and background swapped, the bright bit kept, the
// blink bit cleared (0x71 -> 0x17).
constexpr std::uint8_t reverse_attribute(std::uint8_t a) {
  return static_cast<std::uint8_t>(((a & 7) << 4) + ((a & 0x70) >> 4) + (a & 8));
}

}  // namespace vur
