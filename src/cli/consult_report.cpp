#include "cli/consult_report.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "cli/json_writer.h"
#include "cli/ordered_pieces.h"
#include "cli/piece_output.h"
#include "cli/why_not.h"
#include "engine/infer/explanations.h"
#include "engine/kb/rule_kind.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

// The rule applications of the consultation by conclusion, in the order recorded: one pass over
// the summary table for all nodes rather than one for each.
class RuleApplications {
 public:
  explicit RuleApplications(const FactStore& store) : store_(store) {
    for (const InferSummary& s : store.infer_summary)
      by_node_[s.rule.conclusion.view()].push_back(&s);
  }
  const std::vector<const InferSummary*>& of(std::string_view node) const {
    static const std::vector<const InferSummary*> kNone;
    auto it = by_node_.find(node);
    return it == by_node_.end() ? kNone : it->second;
  }
  // Whether the user answered the node: only then has it the lines of an answer, and finding
  // them reads every terminal node.
  bool answered(std::string_view node) const {
    return store_.is_terminal(node) && store_.evidence.find(node);
  }

 private:
  const FactStore& store_;
  std::unordered_map<std::string_view, std::vector<const InferSummary*>> by_node_;
};

// The HOW explanation of one node: the rule applications, else the user's own answer.
std::vector<std::string> how_lines(const FactStore& store, const RuleApplications& applications,
                                   std::string_view node) {
  const auto& summaries = applications.of(node);
  if (summaries.empty())
    return applications.answered(node) ? how_answer_lines(store, node) : std::vector<std::string>{};
  std::vector<std::string> lines{how_heading()};
  for (const InferSummary* s : summaries) {
    const ExplanationText text = how_application_text(node, s->rule, s->certainty);
    lines.insert(lines.end(), text.lines.begin(), text.lines.end());
  }
  return lines;
}

Json premise_json(const std::string& polarity, std::string_view premise) {
  return {{"text", utf8(premise)}, {"polarity", utf8(polarity)}};
}

// The rule records of a derived node; for a node the user answered, the one record of that
// answer: its form, its certainty and the lines the HOW explanation shows for it.
Json how_json(const FactStore& store, const RuleApplications& applications,
              const std::vector<AskedQuestion>& questions, std::string_view node) {
  Json rules = Json::array();
  const auto& summaries = applications.of(node);
  if (summaries.empty()) {
    if (!applications.answered(node)) return rules;
    const std::vector<std::string> lines = how_answer_lines(store, node);
    const auto asked = std::find_if(questions.begin(), questions.end(),
                                    [&](const AskedQuestion& q) { return q.node == node; });
    if (lines.empty() || asked == questions.end()) return rules;
    Json text = Json::array();
    for (const std::string& line : lines) text.push_back(utf8(line));
    rules.push_back({{"answer", answer_name(asked->answer)},
                     {"certainty", json_number(asked->certainty)},
                     {"text", text}});
    return rules;
  }
  for (const InferSummary* s : summaries) {
    const Rule& rule = s->rule;
    Json premises = Json::array({premise_json(rule.polarity1, rule.premise1)});
    if (has_two_premises(rule)) premises.push_back(premise_json(rule.polarity2, rule.premise2));
    rules.push_back({{"kind", utf8(rule.kind)},
                     {"conclusion", utf8(rule.conclusion)},
                     {"premises", premises},
                     {"rule_certainty", rule.certainty},
                     {"value", json_number(s->certainty)}});
  }
  return rules;
}

// The result lines alone, made in pieces of some kilobytes each written at once: a large rule set
// has a line for each of many hypotheses.
void write_result_lines(std::ostream& out, const ConsultReport& report) {
  PieceOutput pieces(out);
  std::string& piece = pieces.text();
  auto hypothesis = report.store.hypotesis_node.begin();
  for (std::size_t i = 0; i < report.values.size(); ++i, ++hypothesis) {
    cp866::append_utf8_text(piece, hypothesis->text);
    piece += ": ";
    if (const auto& value = report.values[i]) {
      char digits[kMaxRealTextLength];
      piece.append(digits, write_real_text(digits, *value));
    } else {
      piece += "нет заключения";
    }
    piece += '\n';
    pieces.item_done();
  }
  pieces.finish();
}

}  // namespace

void write_text_report(std::ostream& out, const ConsultReport& report, bool how) {
  const std::optional<RuleApplications> applications =
      how ? std::optional<RuleApplications>(report.store) : std::nullopt;
  if (!how) write_result_lines(out, report);
  for (std::size_t i = 0; how && i < report.values.size(); ++i) {
    const Text& hypothesis = report.store.hypotesis_node[i].text;
    const auto& value = report.values[i];
    out << utf8(hypothesis) << ": " << (value ? real_to_text(*value) : "нет заключения") << '\n';
    for (const std::string& line : how_lines(report.store, *applications, hypothesis))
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
  const std::optional<RuleApplications> applications =
      how ? std::optional<RuleApplications>(report.store) : std::nullopt;
  JsonWriter w(out);
  w.begin_object();
  w.member("version", kConsultJsonVersion);
  w.member("file", report.file);
  w.key("questions");
  w.begin_array();
  // The members of the long lists written one by one (no Json value made for each entry), those
  // of a large consultation in pieces on several threads.
  constexpr std::size_t kPerPiece = 2048;
  write_elements_in_pieces(w, report.questions.size(), kPerPiece,
                           piece_threads(report.questions.size()),
                           [&](JsonWriter& w, std::size_t i) {
                             const AskedQuestion& q = report.questions[i];
                             w.begin_object();
                             w.key("node");
                             w.cp866_string(q.node);
                             w.key("answer");
                             w.string(answer_name(q.answer));
                             w.key("certainty");
                             w.number(json_number(q.certainty));
                             w.end_object();
                           });
  w.end_array();
  w.key("variables");
  w.begin_array();
  for (const AskedVariable& v : report.variables) {
    w.begin_object();
    w.key("name");
    w.cp866_string(v.name);
    w.key("value");
    if (v.value)
      w.number(json_number(*v.value));
    else
      w.null();
    w.end_object();
  }
  w.end_array();
  w.key("results");
  w.begin_array();
  // The HOW of a result reads tables made for one thread.
  write_elements_in_pieces(
      w, report.values.size(), kPerPiece, how ? 1 : piece_threads(report.values.size()),
      [&](JsonWriter& w, std::size_t i) {
        const Text& hypothesis = report.store.hypotesis_node[i].text;
        const auto& value = report.values[i];
        w.begin_object();
        w.key("hypothesis");
        w.cp866_string(hypothesis);
        w.key("certainty");
        if (value)
          w.number(json_number(*value));
        else
          w.null();
        w.key("text");
        if (value) {
          char digits[kMaxRealTextLength];
          w.string(std::string_view(digits, write_real_text(digits, *value)));
        } else {
          w.null();
        }
        if (how)
          w.member("how", how_json(report.store, *applications, report.questions, hypothesis));
        w.end_object();
      });
  w.end_array();
  if (report.why_not) w.member("why_not", *report.why_not);
  if (report.sensitivity) {
    w.key("sensitivity");
    w.begin_array();
    for (const SensitivityRun& run : *report.sensitivity)
      w.value(sensitivity_entry_json(report.store, run));
    w.end_array();
  }
  w.end_object();
  w.flush();
  out << '\n';
}

}  // namespace vur::cli
