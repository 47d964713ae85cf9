// The operator stack (convstack) and the value stack (stackvalue) are fact tables whose first
// record is the top: push inserts at the front, pop removes the first record.
#pragma once

#include <optional>
#include <utility>

#include "engine/kb/table.h"

namespace vur {

template <class T>
void push(Table<T>& stack, T record) {
  stack.add_first(std::move(record));
}

template <class T>
std::optional<T> pop(Table<T>& stack) {
  return stack.remove_first_match([](const T&) { return true; });
}

}  // namespace vur
