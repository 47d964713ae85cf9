// The tables of a formula's evaluation and a script of variable values, read back in UTF-8, for
// tests of formulas and relations without a screen.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/infer/scripted_io.h"
#include "engine/kb/fact_store.h"
#include "platform/cp866.h"
#include "support/files.h"

namespace vur::test {

using Recorded = std::vector<std::pair<std::string, double>>;
// Variable values in the order they are given, names in UTF-8; none stands for an answer that is
// no number.
using GivenValues = std::vector<std::pair<std::string, std::optional<double>>>;

// A formula's tables and a script of variable values, read back in UTF-8.
struct FormulaScript {
  FactStore store;
  test::ScriptedIo io;

  void give(const GivenValues& values) {
    for (const auto& [name, value] : values) io.variables[cp(name)].push_back(value);
  }
  std::vector<std::string> told() const {
    std::vector<std::string> out;
    for (const std::string& entry : io.log) out.push_back(cp866::to_utf8(entry));
    return out;
  }
  bool every_value_taken() const {
    for (const auto& [name, left] : io.variables)
      if (!left.empty()) return false;
    return true;
  }
  std::vector<double> values() const {  // stackvalue, top first
    std::vector<double> out;
    for (const StackValue& v : store.stackvalue) out.push_back(v.value);
    return out;
  }
  Recorded recorded() const {  // varvalue in table order
    Recorded out;
    for (const VarValue& v : store.varvalue) out.emplace_back(cp866::to_utf8(v.variable), v.value);
    return out;
  }
};

}  // namespace vur::test
