/*
 * Builds random rule sets and consults them with a scripted user, once through callbacks and once
 * by driving a session step by step. The script's answers depend only on its seed and the text
 * asked about, so both ways get equal answers. How often something was asked is counted by each
 * driver, not by the script. Both drivers must write the same event words and count under the same
 * keys, or equal consultations would give different logs.
 */
#include "session_script.h"

#include <functional>
#include <map>

#include "engine/infer/consultation.h"
#include "engine/infer/explanations.h"
#include "platform/real_text.h"

namespace vur::test {

namespace {

// Unsigned arithmetic wraps, so the result is the same on each run. Reading the text as unsigned
// char keeps bytes above 0x7F positive. The last shift mixes high bits into the low ones, which
// the callers use through small remainders.
std::uint32_t mix(std::uint32_t seed, std::string_view text) {
  std::uint32_t h = seed * 2654435761u + 0x9e3779b9u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h ^ (h >> 15);
}

std::string node_name(int i) {
  return "узел " + std::to_string(i);  // bytes beyond ASCII, as CP866 texts have
}

// One WHY text becomes one event, such as "why|first|second", so its line breaks are compared too.
void log_why(std::vector<std::string>& events, const std::vector<std::string>& lines) {
  std::string joined = "why";
  for (const auto& line : lines) joined += "|" + line;
  events.push_back(joined);
}

template <class T>
std::vector<T> records(const Table<T>& table) {
  return table.snapshot();
}

// Call this once the consultation is over. Four tables are kept record by record; of the five
// others only the total number of records is kept.
void take_tables(ConsultationLog& log, const ConsultationTables& t) {
  log.evidence = records(t.evidence);
  log.summary = records(t.infer_summary);
  log.danswer = records(t.danswer);
  log.varvalue = records(t.varvalue);
  log.stack_records = t.dbvur.size() + t.tdbvur.size() + t.adjustflag.size() + t.convstack.size() +
                      t.stackvalue.size();
}

// Holds references to the script and the event list, so both must outlive it.
class ScriptIo final : public ConsultationIo {
 public:
  ScriptIo(const Script& script, std::vector<std::string>& events)
      : script_(script), events_(events) {}

  NodeAnswer answer_for(std::string_view node) override {
    events_.push_back("ask " + std::string(node));
    int& asked = whys_[std::string(node)];
    // If the script wants two WHY, the first two calls for the node return why and the third gives
    // the answer. The count is never reset, so later calls answer at once.
    if (asked < script_.whys_before(node)) {
      ++asked;
      return NodeAnswer{Answer::why};
    }
    return script_.answer(node);
  }
  bool explain_rule(const Rule& rule) override {
    ExplanationText text = why_text(rule);
    // A rule without any text leaves no event and returns false.
    if (text.lines.empty()) return false;
    log_why(events_, text.lines);
    return text.complete;
  }
  void formula_notice() override { events_.push_back("notice"); }
  std::optional<double> variable_value(std::string_view name) override {
    events_.push_back("var " + std::string(name));
    return script_.value(name);
  }
  void reused_value_notice(std::string_view name) override {
    events_.push_back("reuse " + std::string(name));
  }
  FormulaChoice after_formula(std::string_view node, double value) override {
    events_.push_back("after " + std::string(node) + " " + real_to_text(value));
    // Counted by node and value together, so a node that comes out with another value gets its own
    // count.
    int& asked = after_[std::string(node) + real_to_text(value)];
    return script_.why_after_formula(node, asked++) ? FormulaChoice::why : FormulaChoice::next;
  }

 private:
  const Script& script_;
  std::vector<std::string>& events_;
  std::map<std::string, int> whys_;
  std::map<std::string, int> after_;
};

}  // namespace

// The same seed gives the same set, as the generator's sequence is fixed and plain remainders pick
// from it. At least 2 nodes are needed: with fewer, nodes / 2 is 0 and the remainder is undefined.
FactStore random_rule_set(std::uint32_t seed, int nodes, int rules) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto polarity = [&] { return pick(4) == 0 ? "neg" : "pos"; };
  auto flag = [&] { return pick(3) == 0 ? "n" : "r"; };
  // Steps of 0.1 from -1.0 to 1.0; a pick of 3 gives -0.7.
  auto certainty = [&] { return (pick(21) - 10) / 10.0; };
  const char* variables[] = {"x", "y", "z"};
  const char* comparisons[] = {"<", ">", "=", ">=", "<="};
  FactStore store;
  store.define.add_last(Define{"сумма", "x+y"});
  for (int i = 0; i < rules; ++i) {
    // Conclusions among the upper nodes, premises anywhere: some rules point back up (cycles).
    const std::string conclusion = node_name(pick(nodes / 2));
    // Three times in four this comes from the second half: with 24 nodes, conclusions are 0 to 11
    // and these premises 12 to 23.
    const std::string premise1 =
        node_name(pick(4) == 0 ? pick(nodes) : nodes / 2 + pick(nodes / 2));
    const std::string premise2 = node_name(pick(nodes));
    switch (pick(4)) {
      case 0:
        // Parts inside braces are evaluated from left to right, which keeps the order of the
        // random draws fixed.
        store.vur.add_last(
            Rule{"s", flag(), conclusion, polarity(), premise1, kEmpty, kEmpty, certainty()});
        break;
      case 1:
        store.vur.add_last(
            Rule{"a", flag(), conclusion, polarity(), premise1, polarity(), premise2, certainty()});
        break;
      case 2:
        store.vur.add_last(
            Rule{"o", flag(), conclusion, polarity(), premise1, polarity(), premise2, certainty()});
        break;
      default: {
        // Gives texts such as "сумма >= 3" or "x < y"; the first uses the definition added above.
        std::string left = pick(3) == 0 ? "сумма" : variables[pick(3)];
        std::string right = pick(2) == 0 ? std::to_string(pick(5)) : variables[pick(3)];
        store.vur.add_last(Rule{"f", flag(), conclusion, polarity(),
                                left + " " + comparisons[pick(5)] + " " + right, kEmpty, kEmpty,
                                certainty()});
      }
    }
  }
  for (int i = nodes / 2; i < nodes; ++i)
    if (pick(5) != 0) store.terminal_node.add_last(TerminalNode{node_name(i)});
  for (int i = 0; i < 4; ++i)
    store.hypotesis_node.add_last(HypotesisNode{node_name(pick(nodes / 2))});
  // Node 0 is added whatever was drawn, so it may be there twice.
  store.hypotesis_node.add_last(HypotesisNode{node_name(0)});
  return store;
}

NodeAnswer Script::answer(std::string_view node) const {
  const std::uint32_t h = mix(seed, node);
  switch (h % 4) {
    case 0:
      return NodeAnswer{Answer::yes};
    case 1:
      return NodeAnswer{Answer::no};
    default:
      // The subtraction is unsigned and wraps; the cast to int brings the sign back. A remainder
      // of 3 gives -7 and then -0.7.
      return NodeAnswer{Answer::certainty, static_cast<int>(h / 4 % 21 - 10) / 10.0};
  }
}

int Script::whys_before(std::string_view node) const {
  // Another seed offset for each kind of question keeps the number of WHY independent of the
  // answer.
  const std::uint32_t h = mix(seed + 1, node);
  return h % 3 == 0 ? static_cast<int>(h / 3 % 4) : 0;
}

std::optional<double> Script::value(std::string_view variable) const {
  const std::uint32_t h = mix(seed + 2, variable);
  if (h % 7 == 0) return std::nullopt;  // typed something that is no number
  // Here the cast comes before the subtraction; the values run from -2 to 6.
  return static_cast<int>(h / 7 % 9) - 2;
}

bool Script::why_after_formula(std::string_view node, int asked) const {
  // The count starts at 0, so a remainder of 2 gives why for 0 and 1 and then stops.
  return asked < static_cast<int>(mix(seed + 3, node) % 3);
}

// The store is taken by value, so the caller's own copy stays out of the consultation.
ConsultationLog consult_with_callbacks(FactStore store, const Script& script) {
  ConsultationLog log;
  ScriptIo io(script, log.events);
  log.values = evaluate_hypotheses(store, io);
  take_tables(log, store);
  return log;
}

ConsultationLog consult_with_session(std::shared_ptr<const RuleSet> rules, const Script& script) {
  ConsultationLog log;
  ConsultationSession session(std::move(rules));
  std::map<std::string, int> whys;
  std::map<std::string, int> after;
  // A WHY keeps the need open and adds to it: what was logged of it is not logged again.
  std::size_t why_seen = 0;
  std::size_t notices_seen = 0;
  const Need* need = &session.start();
  for (;;) {
    // Notices are logged before WHY texts, and both before the question itself; the comparison
    // with the callback log depends on this order.
    for (; notices_seen < need->notices.size(); ++notices_seen) {
      const SessionNotice& notice = need->notices[notices_seen];
      log.events.push_back(notice.kind == SessionNotice::Kind::formula_questions
                               ? "notice"
                               : "reuse " + notice.variable);
    }
    for (; why_seen < need->why.size(); ++why_seen) log_why(log.events, need->why[why_seen]);
    const Need* next = nullptr;
    if (need->kind == NeedKind::question) {
      log.events.push_back("ask " + need->node);
      int& asked = whys[need->node];
      if (asked < script.whys_before(need->node)) {
        ++asked;
        // The jump back skips the resets at the end of the loop, so only what this WHY added is
        // logged next.
        need = &session.answer(NodeAnswer{Answer::why});
        continue;
      }
      next = &session.answer(script.answer(need->node));
    } else if (need->kind == NeedKind::variable) {
      log.events.push_back("var " + need->variable);
      next = &session.value(script.value(need->variable));
    } else if (need->kind == NeedKind::formula_choice) {
      log.events.push_back("after " + need->node + " " + real_to_text(need->value));
      // The key is put together just as in ScriptIo, so both ways choose why equally often.
      int& asked = after[need->node + real_to_text(need->value)];
      if (script.why_after_formula(need->node, asked++)) {
        need = &session.choose(FormulaChoice::why);
        continue;
      }
      next = &session.choose(FormulaChoice::next);
    } else {
      // Any other kind of need ends the consultation; values and tables are read after that.
      break;
    }
    need = next;
    // The next need brings its own lists, so both positions start again from 0.
    why_seen = 0;
    notices_seen = 0;
  }
  log.values = session.hypothesis_values();
  take_tables(log, session.tables());
  return log;
}

}  // namespace vur::test
