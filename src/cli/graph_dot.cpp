#include "cli/graph_dot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/formula/formula_tokens.h"
#include "engine/formula/relation.h"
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

// The graph ids are generated, so no text ever stands where DOT expects an id.
class IdTable {
 public:
  explicit IdTable(char prefix) : prefix_(prefix) {}
  // The id of the text, made on its first appearance.
  const std::string& id(std::string_view text) {
    auto [it, fresh] = ids_.try_emplace(std::string(text));
    if (fresh) {
      it->second = prefix_ + std::to_string(order_.size() + 1);
      order_.push_back(&it->first);
    }
    return it->second;
  }
  const std::string* find(std::string_view text) const {
    auto it = ids_.find(std::string(text));
    return it == ids_.end() ? nullptr : &it->second;
  }
  // The texts in order of first appearance.
  const std::vector<const std::string*>& texts() const { return order_; }

 private:
  char prefix_;
  std::unordered_map<std::string, std::string> ids_;
  std::vector<const std::string*> order_;
};

bool takes_part(const Rule& rule) {
  return rule.kind == "s" || rule.kind == "a" || rule.kind == "o" || rule.kind == "f";
}
bool two_premises(const Rule& rule) {
  return rule.kind == "a" || rule.kind == "o";
}

// The names a relational expression reads, found the way the evaluation finds definitions: the
// tokens of the text once its blanks are squeezed out.
std::vector<std::string> expression_tokens(const std::string& expression) {
  std::vector<std::string> tokens;
  const std::string squeezed = squeeze_blanks(expression);
  std::string_view rest = squeezed;
  while (auto front = front_token(rest)) {
    tokens.emplace_back(front->token);
    rest = front->rest;
  }
  return tokens;
}

class NetworkWriter {
 public:
  NetworkWriter(const FactStore& store, const ConsultationValues* values)
      : store_(store), values_(values) {}

  std::string dot() {
    collect();
    out_ =
        "digraph rules {\n"
        "  graph [rankdir=LR, fontname=\"DejaVu Sans\"];\n"
        "  node [fontname=\"DejaVu Sans\", fontsize=11];\n"
        "  edge [fontname=\"DejaVu Sans\", fontsize=10];\n";
    for (const std::string* text : nodes_.texts()) write_node(*text);
    for (const std::string* text : expressions_.texts()) write_expression(*text);
    for (const std::string* name : definitions_.texts()) write_definition(*name);
    write_rules();
    write_definition_links();
    out_ += "}\n";
    return std::move(out_);
  }

 private:
  void collect() {
    for (const auto& h : store_.hypotesis_node) {
      hypotheses_.insert(h.text);
      nodes_.id(h.text);
    }
    for (const auto& t : store_.terminal_node) nodes_.id(t.text);
    for (const Rule& rule : store_.vur) {
      if (!takes_part(rule)) continue;
      nodes_.id(rule.conclusion);
      if (rule.kind == "f") {
        expressions_.id(rule.premise1);
        continue;
      }
      nodes_.id(rule.premise1);
      if (two_premises(rule)) nodes_.id(rule.premise2);
    }
    // The first definition of a name is the one the evaluation uses.
    for (const Define& d : store_.define) definitions_.id(d.variable);
  }

  void write_node(const std::string& text) {
    std::string attrs;
    std::string style;
    if (hypotheses_.count(text)) {
      attrs = "shape=doubleoctagon";
    } else if (store_.is_terminal(text)) {
      attrs = "shape=ellipse";
    } else {
      attrs = "shape=box";
      style = "rounded";
    }
    std::optional<NodeValue> value;
    if (values_) {
      if (auto it = values_->nodes.find(text); it != values_->nodes.end()) value = it->second;
    }
    if (value && value->source == ValueSource::asked) attrs += ", penwidth=2";
    write_shape(*nodes_.find(text), text, attrs, style,
                value ? std::optional<double>(value->certainty) : std::nullopt);
  }

  void write_expression(const std::string& text) {
    std::optional<double> value;
    if (values_) {
      if (auto it = values_->relations.find(text); it != values_->relations.end())
        value = it->second;
    }
    write_shape(*expressions_.find(text), text, "shape=parallelogram", "", value);
  }

  // A node of the inference: after a consultation filled by its value and labelled with it.
  void write_shape(const std::string& id, const std::string& text, std::string attrs,
                   std::string style, std::optional<double> value) {
    std::string label = text;
    if (values_) {
      if (value) label += "\n" + real_to_text(*value);
      style += style.empty() ? "filled" : ",filled";
      attrs += ", fillcolor=\"";
      attrs += value ? certainty_colour(*value) : std::string(kNoValueColour);
      attrs += "\"";
    }
    if (!style.empty()) attrs += ", style=\"" + style + "\"";
    out_ += "  " + id + " [label=" + dot_quoted(label) + ", " + attrs + "];\n";
  }

  void write_definition(const std::string& name) {
    const Define* d = store_.define.find(name);
    out_ += "  " + *definitions_.find(name) +
            " [label=" + dot_quoted(name + " = " + d->expression) + ", shape=note];\n";
  }

  void write_rules() {
    int junctions = 0;
    for (const Rule& rule : store_.vur) {
      if (!takes_part(rule)) continue;
      const std::string& conclusion = *nodes_.find(rule.conclusion);
      const std::string certainty = "label=" + dot_quoted(real_to_text(rule.certainty));
      if (rule.kind == "s") {
        write_edge(*nodes_.find(rule.premise1), conclusion, certainty, rule.polarity1);
      } else if (rule.kind == "f") {
        write_edge(*expressions_.find(rule.premise1), conclusion, certainty, rule.polarity1);
      } else {
        const std::string junction = "j" + std::to_string(++junctions);
        out_ += "  " + junction + " [label=" + dot_quoted(rule.kind == "a" ? "И"_cp : "ИЛИ"_cp) +
                ", shape=circle, margin=0.04, width=0.3, fontsize=9];\n";
        write_edge(*nodes_.find(rule.premise1), junction, "", rule.polarity1);
        write_edge(*nodes_.find(rule.premise2), junction, "", rule.polarity2);
        write_edge(junction, conclusion, certainty, "pos");
      }
    }
  }

  // A negated premise is drawn dashed.
  void write_edge(const std::string& from, const std::string& to, std::string attrs,
                  const std::string& polarity) {
    if (polarity == "neg") attrs += attrs.empty() ? "style=dashed" : ", style=dashed";
    out_ += "  " + from + " -> " + to;
    if (!attrs.empty()) out_ += " [" + attrs + "]";
    out_ += ";\n";
  }

  // Each definition to every expression that reads its name, once per pair.
  void write_definition_links() {
    for (const std::string* expression : expressions_.texts()) {
      std::unordered_set<std::string> linked;
      for (const std::string& token : expression_tokens(*expression)) {
        const std::string* definition = definitions_.find(token);
        if (!definition || !linked.insert(token).second) continue;
        out_ += "  " + *definition + " -> " + *expressions_.find(*expression) +
                " [style=dotted, arrowhead=none];\n";
      }
    }
  }

  const FactStore& store_;
  const ConsultationValues* values_;
  std::unordered_set<std::string_view> hypotheses_;  // views of the store's texts
  IdTable nodes_{'n'};
  IdTable expressions_{'x'};
  IdTable definitions_{'d'};
  std::string out_;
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
  return NetworkWriter(store, nullptr).dot();
}

std::string rule_network_dot(const FactStore& store, const ConsultationValues& values) {
  return NetworkWriter(store, &values).dot();
}

std::string dot_quoted(std::string_view cp866_text) {
  std::string out = "\"";
  for (char c : cp866_text) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '&':  // Graphviz reads entities such as &lt; in every label
        out += "&amp;";
        break;
      case '\t':
        out += ' ';
        break;
      default:
        cp866::append_utf8(out, b < 0x20 || b == 0x7F ? cp866::glyph(b) : cp866::to_unicode(b));
    }
  }
  out += '"';
  return out;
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
