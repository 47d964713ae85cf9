// Screen columns of a line whose TAB characters reach to the next multiple of 8 columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vur {

inline constexpr std::size_t kTabWidth = 8;

// The column at which the character at byte index `byte` starts (the line's size: its end).
std::size_t column_of(std::string_view line, std::size_t byte);

// The byte index of the character that covers `column`; the line's size when it is past the end.
std::size_t byte_at_column(std::string_view line, std::size_t column);

// `width` cells of the line from column `left` on, TABs expanded, blank-padded.
std::string visible_cells(std::string_view line, std::size_t left, std::size_t width);

}  // namespace vur
