// Evaluation of a formula on the value stack, with variable values asked through the consultation
// interface and remembered for the consultation in varvalue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/formula/evaluation_fault.h"
#include "engine/formula/formula_tokens.h"
#include "engine/infer/consultation_io.h"
#include "engine/kb/fact_store.h"

namespace vur {

// The value of a formula text; none when it cannot be evaluated. Every failure is silent; when
// fault is given, it is told why.
std::optional<double> formula_value(ConsultationIo& io, FactStore& store, std::string_view text,
                                    EvaluationFault* fault = nullptr);

// Applies every token of a postfix text, then pops the result from store.stackvalue. Values
// below the result stay on the stack.
std::optional<double> eval_postfix(ConsultationIo& io, FactStore& store, std::string_view postfix,
                                   EvaluationFault* fault = nullptr);

// One token on the value stack. Fails on an unknown operator, on too few values (those popped
// are not put back) and on a result that is not a finite double.
bool apply_token(ConsultationIo& io, FactStore& store, const FormulaToken& token,
                 EvaluationFault* fault = nullptr);

// The value recorded for a (lower-cased) variable name.
std::optional<double> stored_value(const FactStore& store, std::string_view name);

// Asks for the value of a variable and records it in varvalue. Fails at once, recording
// nothing, when the answer is not a finite number.
std::optional<double> ask_variable_value(ConsultationIo& io, FactStore& store,
                                         std::string_view name);

}  // namespace vur
