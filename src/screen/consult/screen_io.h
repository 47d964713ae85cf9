// The consultation on the 80x25 screen: the questions, the WHY explanations, the variable
// questions and the formula menu in the consultation window, as the engine asks for them.
#pragma once

#include "engine/infer/consultation_io.h"
#include "screen/context.h"

namespace vur {

class ScreenConsultationIo final : public ConsultationIo {
 public:
  // Pre: the window the questions go to is current.
  explicit ScreenConsultationIo(Context& ctx) : ctx_(ctx) {}

  // The question, then the answer menu two rows below and three columns right of the cursor.
  NodeAnswer answer_for(const std::string& node) override;
  // The explanation, then the ENTER prompt on the bottom line.
  bool explain_rule(const Rule& rule) override;
  void formula_notice() override;
  std::optional<double> variable_value(const std::string& name) override;
  void reused_value_notice(const std::string& name) override;
  FormulaChoice after_formula(const std::string& node, double value) override;

 private:
  Context& ctx_;
};

}  // namespace vur
