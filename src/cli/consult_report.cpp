#include "cli/consult_report.h"

#include "cli/why_not.h"
#include "engine/infer/explanations.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

// The HOW explanation of one node: the rule applications, else the user's own answer.
std::vector<std::string> how_lines(const FactStore& store, std::string_view node) {
  const auto summaries = rule_summaries_for(store, node);
  if (summaries.empty()) return how_answer_lines(store, node);
  std::vector<std::string> lines{how_heading()};
  for (const auto& [rule, value] : summaries) {
    const ExplanationText text = how_application_text(node, rule, value);
    lines.insert(lines.end(), text.lines.begin(), text.lines.end());
  }
  return lines;
}

const char* answer_name(Answer answer) {
  switch (answer) {
    case Answer::yes:
      return "yes";
    case Answer::no:
      return "no";
    case Answer::certainty:
      return "certainty";
    case Answer::why:
      break;
  }
  return "why";
}

Json premise_json(const std::string& polarity, std::string_view premise) {
  return {{"text", utf8(premise)}, {"polarity", utf8(polarity)}};
}

Json how_json(const FactStore& store, std::string_view node) {
  Json rules = Json::array();
  for (const auto& [rule, value] : rule_summaries_for(store, node)) {
    Json premises = Json::array({premise_json(rule.polarity1, rule.premise1)});
    if (rule.kind == "a" || rule.kind == "o")
      premises.push_back(premise_json(rule.polarity2, rule.premise2));
    rules.push_back({{"kind", utf8(rule.kind)},
                     {"conclusion", utf8(rule.conclusion)},
                     {"premises", premises},
                     {"rule_certainty", rule.certainty},
                     {"value", json_number(value)}});
  }
  return rules;
}

}  // namespace

void write_text_report(std::ostream& out, const ConsultReport& report, bool how) {
  for (std::size_t i = 0; i < report.values.size(); ++i) {
    const Text& hypothesis = report.store.hypotesis_node[i].text;
    const auto& value = report.values[i];
    out << utf8(hypothesis) << ": " << (value ? real_to_text(*value) : "нет заключения") << '\n';
    if (!how) continue;
    for (const std::string& line : how_lines(report.store, hypothesis))
      out << "  " << utf8(line) << '\n';
  }
  if (report.why_not) {
    out << '\n';
    write_why_not_text(out, *report.why_not);
  }
  if (report.sensitivity) {
    out << '\n';
    write_sensitivity_text(out, report.store, report.questions, report.values, *report.sensitivity);
  }
}

void write_json_report(std::ostream& out, const ConsultReport& report, bool how) {
  Json questions = Json::array();
  for (const AskedQuestion& q : report.questions)
    questions.push_back({{"node", utf8(q.node)},
                         {"answer", answer_name(q.answer)},
                         {"certainty", json_number(q.certainty)}});
  Json variables = Json::array();
  for (const AskedVariable& v : report.variables)
    variables.push_back(
        {{"name", utf8(v.name)}, {"value", v.value ? Json(json_number(*v.value)) : Json()}});
  Json results = Json::array();
  for (std::size_t i = 0; i < report.values.size(); ++i) {
    const Text& hypothesis = report.store.hypotesis_node[i].text;
    const auto& value = report.values[i];
    Json result = {{"hypothesis", utf8(hypothesis)},
                   {"certainty", value ? Json(json_number(*value)) : Json()},
                   {"text", value ? Json(real_to_text(*value)) : Json()}};
    if (how) result["how"] = how_json(report.store, hypothesis);
    results.push_back(std::move(result));
  }
  Json document = {{"file", report.file},
                   {"questions", questions},
                   {"variables", variables},
                   {"results", results}};
  if (report.why_not) document["why_not"] = *report.why_not;
  if (report.sensitivity)
    document["sensitivity"] = sensitivity_json(report.store, *report.sensitivity);
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace vur::cli
