// The consultation on the 80x25 screen: the questions, the WHY explanations, the variable
// questions and the formula menu in the consultation window, as the engine asks for them.
#pragma once

#include "engine/seam/consultation_io.h"
#include "screen/consult/consultation_watch.h"
#include "screen/context.h"

namespace vur {

class ScreenConsultationIo final : public ConsultationIo {
 public:
  // Pre: the window the questions go to is current. With a watch, long work between the
  // questions is told of on the bottom line and can be stopped.
  explicit ScreenConsultationIo(Context& ctx, ConsultationWatch* watch = nullptr)
      : ctx_(ctx), watch_(watch) {}

  // The question, then the answer menu two rows below and three columns right of the cursor.
  NodeAnswer answer_for(std::string_view node) override;
  // The explanation, then the ENTER prompt on the bottom line.
  bool explain_rule(const Rule& rule) override;
  void formula_notice() override;
  std::optional<double> variable_value(std::string_view name) override;
  void reused_value_notice(std::string_view name) override;
  FormulaChoice after_formula(std::string_view node, double value) override;
  void progress(std::size_t rule_evaluations) override;

 private:
  // Marks the time a question is open: the busy notice goes, and its second starts after it.
  class Question {
   public:
    explicit Question(ConsultationWatch* watch) : watch_(watch) {
      if (watch_ != nullptr) watch_->question_begins();
    }
    ~Question() {
      if (watch_ != nullptr) watch_->question_ends();
    }
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;

   private:
    ConsultationWatch* watch_;
  };

  Context& ctx_;
  ConsultationWatch* watch_;
};

}  // namespace vur
