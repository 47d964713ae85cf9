#include "cli/graph_dot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "cli/graph_dot_text.h"
#include "engine/formula/formula_tokens.h"
#include "engine/formula/relation.h"
#include "engine/kb/rule_kind.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur {

namespace {

struct Rgb {
  int r, g, b;
};
constexpr Rgb kWhite{0xff, 0xff, 0xff};
constexpr Rgb kRed{0xff, 0x40, 0x40};
constexpr Rgb kGreen{0x40, 0xc0, 0x40};

bool takes_part(const Rule& rule) {
  return rule_kind(rule).has_value();
}
bool two_premises(const Rule& rule) {
  return has_two_premises(rule);
}

// The names a relational expression reads, found the way the evaluation finds definitions: the
// tokens of the text once its blanks are squeezed out.
std::vector<std::string> expression_tokens(std::string_view expression) {
  std::vector<std::string> tokens;
  const std::string squeezed = squeeze_blanks(std::string(expression));
  std::string_view rest = squeezed;
  while (auto front = front_token(rest)) {
    tokens.emplace_back(front->token);
    rest = front->rest;
  }
  return tokens;
}

// Graph ids are numbers after a letter made on a text's first appearance, so no text ever stands
// where DOT expects an id. Texts are views of the store's records.
class TextNumbers {
 public:
  // The number of the text, from 1, made on its first appearance.
  std::uint32_t number(std::string_view text) {
    auto [it, fresh] = numbers_.try_emplace(text, static_cast<std::uint32_t>(texts_.size() + 1));
    if (fresh) texts_.push_back(text);
    return it->second;
  }
  // 0 for a text that never appeared.
  std::uint32_t find(std::string_view text) const {
    auto it = numbers_.find(text);
    return it == numbers_.end() ? 0 : it->second;
  }
  // The texts in order of first appearance.
  const std::vector<std::string_view>& texts() const { return texts_; }

 private:
  std::unordered_map<std::string_view, std::uint32_t> numbers_;
  std::vector<std::string_view> texts_;
};

// The node texts numbered by the rule index's ids, so that no text is hashed twice; the few texts
// the index does not name (a hypothesis without rules, the conclusion of a relational rule that
// the chaining does not use) beside them.
class NodeNumbers {
 public:
  explicit NodeNumbers(const RuleIndex& index) : index_(index), by_id_(index.size(), 0) {}

  // id: the text's id in the index.
  std::uint32_t number(std::string_view text, NodeId id) {
    if (id == kNoNode) return extra_.number_or(text, [&] { return add(text, id); });
    std::uint32_t& n = by_id_[id];
    if (n == 0) n = add(text, id);
    return n;
  }
  std::uint32_t number(std::string_view text) { return number(text, index_.find(text)); }
  const std::vector<std::string_view>& texts() const { return texts_; }
  // The terminal mark of the index; false for a text it does not name.
  bool terminal(std::uint32_t number) const { return terminal_[number - 1]; }

 private:
  struct Extra {
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    template <class Add>
    std::uint32_t number_or(std::string_view text, Add&& add) {
      auto it = numbers.find(text);
      if (it != numbers.end()) return it->second;
      const std::uint32_t n = add();
      numbers.emplace(text, n);
      return n;
    }
  };
  std::uint32_t add(std::string_view text, NodeId id) {
    texts_.push_back(text);
    terminal_.push_back(id != kNoNode && index_.terminal(id));
    return static_cast<std::uint32_t>(texts_.size());
  }

  const RuleIndex& index_;
  std::vector<std::uint32_t> by_id_;  // 0: not numbered yet
  Extra extra_;
  std::vector<std::string_view> texts_;
  std::vector<bool> terminal_;
};

// Longer labels are wrapped and cut, with the whole text in the tooltip: Graphviz refuses a
// quoted string of more than 16 KiB, and a label of thousands of characters helps no reader.
constexpr std::size_t kLongestWholeLabel = 200;
constexpr std::size_t kLabelLineWidth = 60;
constexpr std::size_t kLabelLines = 6;
constexpr std::string_view kCutMark = "...";
// Pieces of a long tooltip, each well below the limit even when every byte is escaped.
constexpr std::size_t kTooltipPiece = 2048;

// The text in lines of at most kLabelLineWidth characters, each broken after its last blank when
// it has one; at most kLabelLines of them, the last ended by the cut mark when text is left over.
std::string wrapped_label(std::string_view text) {
  std::string out;
  for (std::size_t line = 0; !text.empty(); ++line) {
    if (line > 0) out += '\n';
    // The last line leaves room for the mark.
    const bool last = line + 1 == kLabelLines;
    const std::size_t width = last ? kLabelLineWidth - kCutMark.size() : kLabelLineWidth;
    std::size_t end = std::min(text.size(), width);
    std::size_t next = end;  // where the rest begins
    if (const std::size_t newline = text.substr(0, end).find('\n'); newline != text.npos) {
      end = newline;
      next = newline + 1;
    } else if (end < text.size()) {
      const std::size_t blank = text.substr(0, end).rfind(' ');
      if (blank != text.npos && blank > 0) end = next = blank + 1;
    }
    out += text.substr(0, end);
    text.remove_prefix(next);
    if (last && !text.empty()) {
      out += kCutMark;
      break;
    }
  }
  return out;
}

// A DOT string of any length: quoted pieces joined by "+", which Graphviz reads as one string.
void append_long_quoted(DotText& out, std::string_view cp866_text) {
  if (cp866_text.empty()) {
    out.append("\"\"");
    return;
  }
  for (std::size_t at = 0; at < cp866_text.size(); at += kTooltipPiece) {
    if (at > 0) out.append(" + ");
    out.quoted(cp866_text.substr(at, kTooltipPiece));
  }
}

// How a node of the inference is drawn beside its label.
struct ShapeLook {
  std::string_view shape;  // "shape=..."
  std::string_view style;  // empty, or the style without the fill
  bool asked = false;      // the user's answer: a thicker outline
};

class NetworkWriter {
 public:
  NetworkWriter(const FactStore& store, const ConsultationValues* values, std::ostream& out)
      : store_(store), values_(values), sink_(out), nodes_(store.rule_index()) {}

  void write() {
    collect();
    out_.append(
        "digraph rules {\n"
        "  graph [rankdir=LR, fontname=\"DejaVu Sans\"];\n"
        "  node [fontname=\"DejaVu Sans\", fontsize=11];\n"
        "  edge [fontname=\"DejaVu Sans\", fontsize=10];\n");
    const auto& node_texts = nodes_.texts();
    for (std::size_t i = 0; i < node_texts.size(); ++i)
      write_node(static_cast<std::uint32_t>(i + 1), node_texts[i]);
    const auto& expression_texts = expressions_.texts();
    for (std::size_t i = 0; i < expression_texts.size(); ++i)
      write_expression(static_cast<std::uint32_t>(i + 1), expression_texts[i]);
    const auto& names = definitions_.texts();
    for (std::size_t i = 0; i < names.size(); ++i)
      write_definition(static_cast<std::uint32_t>(i + 1), names[i]);
    write_rules();
    write_definition_links();
    out_.append("}\n");
    flush();
  }

 private:
  // The graph numbers of a rule that takes part: its conclusion, then its first premise (an
  // expression's number for a relational rule) and its second.
  struct RuleNumbers {
    std::uint32_t conclusion, premise1, premise2;
  };

  // The node ids of texts a batch at a time, looked up side by side.
  template <class Records, class Take>
  void number_texts(const Records& records, Take&& take) {
    std::vector<std::string_view> texts;
    std::vector<NodeId> ids;
    auto flush = [&] {
      ids.resize(texts.size());
      store_.rule_index().find_all(texts, ids);
      for (std::size_t i = 0; i < texts.size(); ++i) take(nodes_.number(texts[i], ids[i]));
      texts.clear();
    };
    for (const auto& record : records) {
      texts.emplace_back(record.text);
      if (texts.size() == kBatch) flush();
    }
    flush();
  }

  void collect() {
    number_texts(store_.hypotesis_node, [&](std::uint32_t n) {
      if (hypothesis_.size() < n) hypothesis_.resize(n, false);
      hypothesis_[n - 1] = true;
    });
    number_texts(store_.terminal_node, [](std::uint32_t) {});
    // The node ids of the rules as the index holds them, by table position: no text is looked
    // up again, but those of the few rules it passes over (a relational rule with a second
    // premise).
    const RuleIndex& index = store_.rule_index();
    struct Ids {
      NodeId conclusion = kNoNode;  // kNoNode: a rule the index passes over
      NodeId premise1, premise2;
    };
    std::vector<Ids> by_position(store_.vur.size());
    for (NodeId node = 0; node < index.size(); ++node)
      for (const IndexedRule& r : index.rules(node))
        by_position[r.position] = {node, r.premise1, r.premise2};
    rule_numbers_.reserve(store_.vur.size());
    std::size_t position = 0;
    for (const Rule& rule : store_.vur) {
      const Ids& ids = by_position[position++];
      if (!takes_part(rule)) continue;
      auto id_of = [&](const Text& text, NodeId indexed) {
        return ids.conclusion != kNoNode ? indexed : index.find(text);
      };
      RuleNumbers numbers{nodes_.number(rule.conclusion, id_of(rule.conclusion, ids.conclusion)), 0,
                          0};
      if (rule.kind == "f") {
        numbers.premise1 = expressions_.number(rule.premise1);
      } else {
        numbers.premise1 = nodes_.number(rule.premise1, id_of(rule.premise1, ids.premise1));
        if (two_premises(rule))
          numbers.premise2 = nodes_.number(rule.premise2, id_of(rule.premise2, ids.premise2));
      }
      rule_numbers_.push_back(numbers);
    }
    // The first definition of a name is the one the evaluation uses.
    for (const Define& d : store_.define) definitions_.number(d.variable);
    hypothesis_.resize(nodes_.texts().size(), false);
  }

  void write_node(std::uint32_t number, std::string_view text) {
    ShapeLook look;
    if (hypothesis_[number - 1]) {
      look.shape = "shape=doubleoctagon";
    } else if (nodes_.terminal(number)) {
      look.shape = "shape=ellipse";
    } else {
      look.shape = "shape=box";
      look.style = "rounded";
    }
    std::optional<double> value;
    if (values_) {
      if (auto it = values_->nodes.find(text); it != values_->nodes.end()) {
        value = it->second.certainty;
        look.asked = it->second.source == ValueSource::asked;
      }
    }
    write_shape('n', number, text, look, value);
  }

  void write_expression(std::uint32_t number, std::string_view text) {
    std::optional<double> value;
    if (values_) {
      if (auto it = values_->relations.find(text); it != values_->relations.end())
        value = it->second;
    }
    write_shape('x', number, text, {"shape=parallelogram", "", false}, value);
  }

  // A node of the inference: after a consultation filled by its value and labelled with it.
  void write_shape(char prefix, std::uint32_t number, std::string_view text, const ShapeLook& look,
                   std::optional<double> value) {
    const bool whole = text.size() <= kLongestWholeLabel;
    write_statement_id(prefix, number);
    out_.append(" [label=");
    out_.open_quote();
    if (whole)
      out_.quoted_part(text);
    else
      out_.quoted_part(wrapped_label(text));
    if (values_ && value) {
      out_.quoted_part("\n");
      char digits[kMaxRealTextLength];
      out_.quoted_part(
          {digits, static_cast<std::size_t>(write_real_text(digits, *value) - digits)});
    }
    out_.close_quote();
    out_.append(", ");
    out_.append(look.shape);
    if (look.asked) out_.append(", penwidth=2");
    if (values_) {
      out_.append(", fillcolor=\"");
      out_.append(value ? certainty_colour(*value) : std::string(kNoValueColour));
      out_.append("\"");
    }
    if (!look.style.empty() || values_) {
      out_.append(", style=\"");
      out_.append(look.style);
      if (values_) out_.append(look.style.empty() ? "filled" : ",filled");
      out_.append("\"");
    }
    if (!whole) write_tooltip(text);
    out_.append("];\n");
    flush_when_full();
  }

  void write_definition(std::uint32_t number, std::string_view name) {
    const Define* d = store_.define.find(name);
    const std::string text = std::string(name) + " = " + d->expression;
    const bool whole = text.size() <= kLongestWholeLabel;
    write_statement_id('d', number);
    out_.append(" [label=");
    out_.quoted(whole ? text : wrapped_label(text));
    out_.append(", shape=note");
    if (!whole) write_tooltip(text);
    out_.append("];\n");
    flush_when_full();
  }

  void write_tooltip(std::string_view text) {
    out_.append(", tooltip=");
    append_long_quoted(out_, text);
  }

  void write_rules() {
    const std::string and_label = dot_quoted("И"_cp);
    const std::string or_label = dot_quoted("ИЛИ"_cp);
    std::uint32_t junctions = 0;
    std::size_t next = 0;
    for (const Rule& rule : store_.vur) {
      const auto kind = rule_kind(rule);
      if (!kind) continue;
      const RuleNumbers& numbers = rule_numbers_[next++];
      const Id conclusion{'n', numbers.conclusion};
      const std::string& certainty = certainty_label(rule.certainty);
      if (*kind == ChainedKind::simple) {
        write_edge({'n', numbers.premise1}, conclusion, certainty, rule.polarity1);
      } else if (*kind == ChainedKind::relational) {
        write_edge({'x', numbers.premise1}, conclusion, certainty, rule.polarity1);
      } else {
        const Id junction{'j', ++junctions};
        write_statement_id(junction.prefix, junction.number);
        out_.append(" [label=");
        out_.append(*kind == ChainedKind::conjunction ? and_label : or_label);
        out_.append(", shape=circle, margin=0.04, width=0.3, fontsize=9];\n");
        write_edge({'n', numbers.premise1}, junction, "", rule.polarity1);
        write_edge({'n', numbers.premise2}, junction, "", rule.polarity2);
        write_edge(junction, conclusion, certainty, "pos");
      }
      flush_when_full();
    }
  }

  // "label=" and the certainty as a DOT string; a rule set has few distinct certainties.
  const std::string& certainty_label(double certainty) {
    auto [it, fresh] = certainty_labels_.try_emplace(certainty);
    if (fresh) it->second = "label=" + dot_quoted(real_to_text(certainty));
    return it->second;
  }

  struct Id {
    char prefix;
    std::uint32_t number;
  };

  // A node statement and an edge statement both start with two blanks and an id.
  void write_statement_id(char prefix, std::uint32_t number) {
    out_.append("  ");
    out_.id(prefix, number);
  }

  // A negated premise is drawn dashed.
  void write_edge(Id from, Id to, std::string_view attrs, const std::string& polarity) {
    write_statement_id(from.prefix, from.number);
    out_.append(" -> ");
    out_.id(to.prefix, to.number);
    const bool dashed = polarity == "neg";
    if (!attrs.empty() || dashed) {
      out_.append(" [");
      out_.append(attrs);
      if (dashed) out_.append(attrs.empty() ? "style=dashed" : ", style=dashed");
      out_.append("]");
    }
    out_.append(";\n");
  }

  // Each definition to every expression that reads its name, once per pair.
  void write_definition_links() {
    const auto& expression_texts = expressions_.texts();
    for (std::size_t i = 0; i < expression_texts.size(); ++i) {
      std::vector<std::uint32_t> linked;
      for (const std::string& token : expression_tokens(expression_texts[i])) {
        const std::uint32_t definition = definitions_.find(token);
        if (definition == 0 || std::find(linked.begin(), linked.end(), definition) != linked.end())
          continue;
        linked.push_back(definition);
        write_statement_id('d', definition);
        out_.append(" -> ");
        out_.id('x', static_cast<std::uint32_t>(i + 1));
        out_.append(" [style=dotted, arrowhead=none];\n");
      }
      flush_when_full();
    }
  }

  void flush_when_full() {
    if (out_.size() >= kPiece) flush();
  }
  void flush() {
    sink_.write(out_.view().data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }

  static constexpr std::size_t kPiece = std::size_t{1} << 16;
  static constexpr std::size_t kBatch = 256;
  const FactStore& store_;
  const ConsultationValues* values_;
  std::ostream& sink_;
  DotText out_;  // what is not written yet, some tens of KiB at most
  NodeNumbers nodes_;
  std::vector<bool> hypothesis_;  // by node number less one
  TextNumbers expressions_;
  TextNumbers definitions_;
  std::vector<RuleNumbers> rule_numbers_;  // of the rules that take part, in table order
  std::unordered_map<double, std::string> certainty_labels_;
};

}  // namespace

ConsultationValues values_in_store(const FactStore& store) {
  ConsultationValues values;
  for (const Evidence& e : store.evidence)
    values.nodes.try_emplace(e.node, NodeValue{e.certainty, ValueSource::asked});
  for (const Danswer& d : store.danswer)
    values.nodes.insert_or_assign(d.hypothesis, NodeValue{d.certainty, ValueSource::derived});
  return values;
}

std::string rule_network_dot(const FactStore& store) {
  std::ostringstream out;
  write_rule_network_dot(out, store, nullptr);
  return std::move(out).str();
}

std::string rule_network_dot(const FactStore& store, const ConsultationValues& values) {
  std::ostringstream out;
  write_rule_network_dot(out, store, &values);
  return std::move(out).str();
}

void write_rule_network_dot(std::ostream& out, const FactStore& store,
                            const ConsultationValues* values) {
  NetworkWriter(store, values, out).write();
}

std::string dot_quoted(std::string_view cp866_text) {
  DotText out;
  out.quoted(cp866_text);
  return std::string(out.view());
}

std::string certainty_colour(double certainty) {
  if (std::isnan(certainty)) return std::string(kNoValueColour);
  const double c = std::clamp(certainty, -1.0, 1.0);
  const Rgb end = c < 0 ? kRed : kGreen;
  const double t = std::fabs(c);
  auto channel = [t](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(kWhite.r, end.r),
                channel(kWhite.g, end.g), channel(kWhite.b, end.b));
  return buf;
}

}  // namespace vur
