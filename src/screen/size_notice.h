// What a terminal smaller than the 80x25 screen shows instead of it, and what keys do there: ESC
// ends the program as ESC in the main menu does, asking first whether to go on without saving
// when rules are unsaved. Kept free of the terminal so that every step can be tested.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vur {

class SizeNotice {
 public:
  // A piece of a row; the highlighted one is the answer ENTER would choose.
  struct Piece {
    std::wstring text;
    bool highlighted = false;
    bool operator==(const Piece&) const = default;
  };
  using Row = std::vector<Piece>;

  enum class Step { stay, leave };

  // The rows to show, each at most width characters (longer texts are broken at blanks), for a
  // terminal of width by height.
  std::vector<Row> rows(int width, int height) const;
  // The DOS bytes of one key typed at the notice (a character, or 0 and a scan code).
  // has_unsaved_rules is asked only when ESC would end the program.
  Step on_key(std::string_view dos_key, const std::function<bool()>& has_unsaved_rules);
  // The terminal is large enough again: a question still open is dropped.
  void reset() { asking_ = false; }
  bool asking() const { return asking_; }

 private:
  bool asking_ = false;
  bool yes_highlighted_ = true;
};

}  // namespace vur
