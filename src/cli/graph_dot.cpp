#include "cli/graph_dot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "cli/graph_dot_text.h"
#include "cli/graph_numbers.h"
#include "cli/ordered_pieces.h"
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

// "label=" and the certainty as a DOT string, for the rules of one piece of the graph; a rule set
// has few distinct certainties.
class CertaintyLabels {
 public:
  const std::string& operator()(double certainty) {
    auto [it, fresh] = labels_.try_emplace(certainty);
    if (fresh) it->second = "label=" + dot_quoted(real_to_text(certainty));
    return it->second;
  }

 private:
  std::unordered_map<double, std::string> labels_;
};

// The statements of the graph in pieces of about 100 KiB, made on several threads and written
// in order.
class NetworkWriter {
 public:
  NetworkWriter(const FactStore& store, const ConsultationValues* values, std::ostream& out)
      : store_(store), values_(values), sink_(out), numbers_(store) {
    plan();
  }

  void write() {
    sink_ << "digraph rules {\n"
             "  graph [rankdir=LR, fontname=\"DejaVu Sans\"];\n"
             "  node [fontname=\"DejaVu Sans\", fontsize=11];\n"
             "  edge [fontname=\"DejaVu Sans\", fontsize=10];\n";
    cli::write_in_ordered_pieces<DotText>(
        pieces_.size(), cli::piece_threads(items_),
        [&](std::size_t piece, DotText& out) { write_piece(pieces_[piece], out); },
        [&](const DotText& out) {
          sink_.write(out.view().data(), static_cast<std::streamsize>(out.size()));
        });
    sink_ << "}\n";
  }

 private:
  enum class Part { nodes, expressions, definitions, rules, definition_links };
  struct Piece {
    Part part;
    std::uint32_t from, to;       // numbers less one, or rule table positions
    std::uint32_t junctions = 0;  // of the rules before a piece of rules
  };

  // The pieces of each part in turn; a piece of rules knows the junctions before it, so that each
  // piece can be made alone.
  void plan() {
    auto cut = [&](Part part, std::size_t count, std::size_t size) {
      for (std::size_t from = 0; from < count; from += size)
        pieces_.push_back({part, static_cast<std::uint32_t>(from),
                           static_cast<std::uint32_t>(std::min(count, from + size))});
      items_ += count;
    };
    cut(Part::nodes, numbers_.node_texts().size(), kNodesInPiece);
    cut(Part::expressions, numbers_.expression_texts().size(), kNodesInPiece);
    cut(Part::definitions, numbers_.definitions().size(), kNodesInPiece);
    const std::size_t first_rules = pieces_.size();
    cut(Part::rules, numbers_.rules().size(), kRulesInPiece);
    std::uint32_t junctions = 0;
    for (std::size_t i = first_rules; i < pieces_.size(); ++i) {
      pieces_[i].junctions = junctions;
      for (std::uint32_t r = pieces_[i].from; r < pieces_[i].to; ++r)
        junctions += has_two_premises(numbers_.kind(r));
    }
    cut(Part::definition_links, numbers_.expression_texts().size(), kNodesInPiece);
  }

  void write_piece(const Piece& piece, DotText& out) const {
    switch (piece.part) {
      case Part::nodes:
        for (std::uint32_t i = piece.from; i < piece.to; ++i) write_node(out, i + 1);
        break;
      case Part::expressions:
        for (std::uint32_t i = piece.from; i < piece.to; ++i) write_expression(out, i + 1);
        break;
      case Part::definitions:
        for (std::uint32_t i = piece.from; i < piece.to; ++i) write_definition(out, i + 1);
        break;
      case Part::rules:
        write_rules(out, piece);
        break;
      case Part::definition_links:
        for (std::uint32_t i = piece.from; i < piece.to; ++i) write_definition_links(out, i + 1);
        break;
    }
  }

  void write_node(DotText& out, std::uint32_t number) const {
    const std::string_view text = numbers_.node_texts()[number - 1];
    ShapeLook look;
    if (numbers_.hypothesis(number)) {
      look.shape = "shape=doubleoctagon";
    } else if (numbers_.terminal(number)) {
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
    write_shape(out, 'n', number, text, look, value);
  }

  void write_expression(DotText& out, std::uint32_t number) const {
    const std::string_view text = numbers_.expression_texts()[number - 1];
    std::optional<double> value;
    if (values_) {
      if (auto it = values_->relations.find(text); it != values_->relations.end())
        value = it->second;
    }
    write_shape(out, 'x', number, text, {"shape=parallelogram", "", false}, value);
  }

  // A node of the inference: after a consultation filled by its value and labelled with it.
  void write_shape(DotText& out, char prefix, std::uint32_t number, std::string_view text,
                   const ShapeLook& look, std::optional<double> value) const {
    const bool whole = text.size() <= kLongestWholeLabel;
    write_statement_id(out, prefix, number);
    out.append(" [label=");
    out.open_quote();
    if (whole)
      out.quoted_part(text);
    else
      out.quoted_part(wrapped_label(text));
    if (values_ && value) {
      out.quoted_part("\n");
      char digits[kMaxRealTextLength];
      out.quoted_part({digits, static_cast<std::size_t>(write_real_text(digits, *value) - digits)});
    }
    out.close_quote();
    out.append(", ");
    out.append(look.shape);
    if (look.asked) out.append(", penwidth=2");
    if (values_) {
      out.append(", fillcolor=\"");
      out.append(value ? certainty_colour(*value) : std::string(kNoValueColour));
      out.append("\"");
    }
    if (!look.style.empty() || values_) {
      out.append(", style=\"");
      out.append(look.style);
      if (values_) out.append(look.style.empty() ? "filled" : ",filled");
      out.append("\"");
    }
    if (!whole) write_tooltip(out, text);
    out.append("];\n");
  }

  void write_definition(DotText& out, std::uint32_t number) const {
    const Define& d = *numbers_.definitions()[number - 1];
    const std::string text = d.variable + " = " + d.expression;
    const bool whole = text.size() <= kLongestWholeLabel;
    write_statement_id(out, 'd', number);
    out.append(" [label=");
    out.quoted(whole ? text : wrapped_label(text));
    out.append(", shape=note");
    if (!whole) write_tooltip(out, text);
    out.append("];\n");
  }

  static void write_tooltip(DotText& out, std::string_view text) {
    out.append(", tooltip=");
    append_long_quoted(out, text);
  }

  void write_rules(DotText& out, const Piece& piece) const {
    CertaintyLabels certainty_label;
    std::uint32_t junctions = piece.junctions;
    auto record = store_.vur.iterator_at(piece.from);
    for (std::uint32_t position = piece.from; position < piece.to; ++position) {
      const Rule& rule = *record++;
      const GraphRule& numbers = numbers_.rules()[position];
      const auto kind = numbers_.kind(position);
      if (!kind) continue;
      const Id conclusion{'n', numbers.conclusion};
      const std::string& certainty = certainty_label(rule.certainty);
      if (*kind == ChainedKind::simple) {
        write_edge(out, {'n', numbers.premise1}, conclusion, certainty, rule.polarity1);
      } else if (*kind == ChainedKind::relational) {
        write_edge(out, {'x', numbers.premise1}, conclusion, certainty, rule.polarity1);
      } else {
        const Id junction{'j', ++junctions};
        write_statement_id(out, junction.prefix, junction.number);
        out.append(" [label=");
        out.append(*kind == ChainedKind::conjunction ? and_label_ : or_label_);
        out.append(", shape=circle, margin=0.04, width=0.3, fontsize=9];\n");
        write_edge(out, {'n', numbers.premise1}, junction, "", rule.polarity1);
        write_edge(out, {'n', numbers.premise2}, junction, "", rule.polarity2);
        write_edge(out, junction, conclusion, certainty, "pos");
      }
    }
  }

  struct Id {
    char prefix;
    std::uint32_t number;
  };

  // A node statement and an edge statement both start with two blanks and an id.
  static void write_statement_id(DotText& out, char prefix, std::uint32_t number) {
    out.append("  ");
    out.id(prefix, number);
  }

  // A negated premise is drawn dashed.
  static void write_edge(DotText& out, Id from, Id to, std::string_view attrs,
                         const std::string& polarity) {
    write_statement_id(out, from.prefix, from.number);
    out.append(" -> ");
    out.id(to.prefix, to.number);
    const bool dashed = polarity == "neg";
    if (!attrs.empty() || dashed) {
      out.append(" [");
      out.append(attrs);
      if (dashed) out.append(attrs.empty() ? "style=dashed" : ", style=dashed");
      out.append("]");
    }
    out.append(";\n");
  }

  // Each definition to the expression for every name it reads, once per pair.
  void write_definition_links(DotText& out, std::uint32_t expression) const {
    std::vector<std::uint32_t> linked;
    for (const std::string& token :
         expression_tokens(numbers_.expression_texts()[expression - 1])) {
      const std::uint32_t definition = numbers_.definition_number(token);
      if (definition == 0 || std::find(linked.begin(), linked.end(), definition) != linked.end())
        continue;
      linked.push_back(definition);
      write_statement_id(out, 'd', definition);
      out.append(" -> ");
      out.id('x', expression);
      out.append(" [style=dotted, arrowhead=none];\n");
    }
  }

  // Pieces of about 100 KiB: hundreds of them on the large rule sets that are worth the threads,
  // so that the few made ahead of the one written hold little; one on a small rule set.
  static constexpr std::size_t kNodesInPiece = 2048;
  static constexpr std::size_t kRulesInPiece = 1024;
  const FactStore& store_;
  const ConsultationValues* values_;
  std::ostream& sink_;
  const GraphNumbers numbers_;
  std::vector<Piece> pieces_;
  std::size_t items_ = 0;  // statements, about
  const std::string and_label_ = dot_quoted("И"_cp);
  const std::string or_label_ = dot_quoted("ИЛИ"_cp);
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
