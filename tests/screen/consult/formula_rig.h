// A console with one blank full-screen window for the variable questions, over a scripted
// keyboard, and the variables it recorded in UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "screen/consult/screen_io.h"
#include "screen/layout.h"
#include "support/screen.h"

namespace vur::test {

struct FormulaRig : Rig {
  FormulaRig() {
    console.make_window({win::consultation, 0x07, 0, "", 0, 0, kScreenRows, kScreenCols});
  }
  // The questions as the consultation window shows them.
  ScreenConsultationIo io{ctx};

  // Types each answer followed by ENTER.
  void answer(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) terminal.type_line(line);
  }

  // The window's rows above the cursor, and the cursor's row when it holds text: the empty
  // lines a new line leaves count too. Each row is 80 cells wide.
  std::vector<std::string> transcript() {
    const auto [cursor_row, cursor_col] = console.get_cursor();
    std::vector<std::string> out;
    for (int r = 0; r < cursor_row; ++r) out.push_back(row(r));
    if (cursor_col > 0 || row(cursor_row) != pad("")) out.push_back(row(cursor_row));
    return out;
  }

  // varvalue in table order, names in UTF-8.
  std::vector<std::pair<std::string, double>> recorded() const {
    std::vector<std::pair<std::string, double>> out;
    for (const VarValue& v : store.varvalue) out.emplace_back(cp866::to_utf8(v.variable), v.value);
    return out;
  }
};

// Expected window rows: each line padded to the 80 cells of a row.
inline std::vector<std::string> padded(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(pad(line));
  return out;
}

// The rows of several steps, one after another.
inline std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::string question(const std::string& name) {
  return "Каково значение переменной:" + name;
}
inline const std::string kReuse =
    "Использование ранее запрошенных значений для переменных в формуле.";

// The rows one answered question leaves: the question, the echoed answer, an empty line.
inline std::vector<std::string> asked(const std::string& name, const std::string& typed) {
  return {question(name), typed, ""};
}

}  // namespace vur::test
