// A rig for consultation scenarios: the screen layout, a rule set written in UTF-8, key scripts
// that tell at which presented frame their first key is read, and the expected rows of the layout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/layout.h"
#include "support/screen.h"

namespace vur::test {

struct ConsultRig : Rig {
  // Without the layout for a test that runs the whole shell, which creates it.
  explicit ConsultRig(bool record = true, bool layout = true) {
    if (layout) create_layout(console);
    terminal.record_frames(record);
  }

  // Each returns the index of the frame shown while the first of its keys is read (every key
  // byte read presents one frame).
  std::size_t keys(std::string_view bytes) {
    const std::size_t at = pushed_;
    terminal.push(bytes);
    pushed_ += bytes.size();
    return at;
  }
  std::size_t type(std::string_view utf8) { return keys(cp(std::string(utf8))); }
  std::size_t line(std::string_view utf8) { return keys(cp(std::string(utf8)) + "\r"); }

  std::string frame_row(std::size_t frame, int row) const {
    return row_text(terminal.frames().at(frame), row);
  }
  std::string frame_dump(std::size_t frame) const {
    return screen_dump(terminal.frames().at(frame));
  }

  void rule(const std::string& kind, const std::string& flag, const std::string& conclusion,
            const std::string& polarity1, const std::string& premise1, const std::string& polarity2,
            const std::string& premise2, double certainty) {
    store.vur.add_last(Rule{kind, cp(flag), cp(conclusion), polarity1, cp(premise1), polarity2,
                            cp(premise2), certainty});
  }
  void simple(const std::string& conclusion, const std::string& premise, double certainty,
              const std::string& polarity = "pos", const std::string& flag = "r") {
    rule("s", flag, conclusion, polarity, premise, "empty", "empty", certainty);
  }
  void terminals(const std::vector<std::string>& nodes) {
    for (const auto& n : nodes) store.terminal_node.add_last(TerminalNode{cp(n)});
  }
  void hypotheses(const std::vector<std::string>& nodes) {
    for (const auto& n : nodes) store.hypotesis_node.add_last(HypotesisNode{cp(n)});
  }
  std::vector<Evidence> evidence() const { return store.evidence.snapshot(); }

 private:
  std::size_t pushed_ = 0;
};

// Columns 56 to 79 of the layout as it stands behind the consultation and results windows.
inline std::string layout_right_side(int row) {
  static const char* const kRight[25] = {
      "                        ", "ВИЛ-ИМПЛИКАЦИЙ═════════╗", "                       ║",
      "                       ║", "════╗                  ║", "    ║                  ║",
      "    ║                  ║", "    ║                  ║", "    ║                  ║",
      "    ║                  ║", "    ║                  ║", "    ║                  ║",
      "    ║                  ║", "════╝                  ║", "                       ║",
      "═══════════════════════╝", "ОПРЕДЕЛЕНИЙ════════════╗", "                       ║",
      "                       ║", "                       ║", "                       ║",
      "                       ║", "                       ║", "═══════════════════════╝",
      "                        "};
  return kRight[row];
}

// A whole screen row inside the consultation or the results window (both 56 columns wide with a
// double frame): the window's text between its frame lines, then the layout on the right.
inline std::string window_row(int row, const std::string& text) {
  return "║" + pad(text, 54) + "║" + layout_right_side(row);
}

}  // namespace vur::test
