// Reading rule files: each line is one fact, appended to the end of its table.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>

#include "engine/formula/formula_tokens.h"
#include "engine/kb/fact_lines.h"
#include "engine/kb/rul_file.h"
#include "engine/kb/rul_kinds.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/real_text.h"

namespace vur {

namespace {

using rul::Kind;

constexpr int kRealExpected = 1402;
constexpr int kStringExpected = 1403;
constexpr int kUnknownKind = 1407;
constexpr int kOpenExpected = 1408;
constexpr int kSeparatorExpected = 1409;

// The longest part of a bad kind name quoted in an error message.
constexpr std::size_t kShownNameLength = 30;

// Reads the fields of one line from left to right; every misstep throws with its number.
class LineReader {
 public:
  // Without a writer, every text is a block of its own.
  LineReader(std::string_view line, long number, const std::string& file, TextWriter* texts)
      : line_(line), number_(number), file_(file), texts_(texts) {}

  // The characters up to the first "(", ")", "," or "]", or the end of the line.
  std::string_view name() {
    std::size_t end = pos_;
    while (end < line_.size() && !ends_name(line_[end])) ++end;
    std::string_view name = line_.substr(pos_, end - pos_);
    pos_ = end;
    return name;
  }

  Kind kind() {
    std::string_view n = name();
    if (auto kind = rul::find_kind(n)) return *kind;
    if (n.empty()) fail(kUnknownKind, "Ожидается имя вида факта"_cp);
    fail(kUnknownKind, "Неизвестный вид факта: "_cp + shown(n));
  }

  void open() {
    if (at('(')) {
      ++pos_;
      return;
    }
    fail(kOpenExpected, "После имени вида факта ожидается \"(\""_cp);
  }

  // A string must begin right here with a double quote; it runs to the next unescaped one. The
  // view is of the line, or of a scratch copy kept until the next string when it holds an escape.
  std::string_view field_text() {
    next_field();
    if (!at('"')) no_string();
    ++pos_;
    // Most strings hold no escape: they are taken in one piece.
    std::size_t stop = quote_or_backslash(pos_);
    if (stop < line_.size() && line_[stop] == '"') {
      std::string_view out = line_.substr(pos_, stop - pos_);
      pos_ = stop + 1;
      return out;
    }
    return escaped_string(stop);
  }
  Text text() { return texts_ ? texts_->make(field_text()) : Text(field_text()); }

  // A kind, reversibility or polarity: nearly always one of the known texts, one, three or five
  // characters long, none of them holding a quote or a backslash. Such a text is taken straight
  // from where its closing quote must stand.
  FlagText flag() {
    if (at('"')) {
      for (std::size_t length : {1, 3, 5}) {
        const std::size_t close = pos_ + 1 + length;
        if (close >= line_.size()) break;
        if (line_[close] != '"') continue;
        FlagText known = FlagText::known_only(line_.substr(pos_ + 1, length));
        if (!known.known() || known.empty()) break;
        next_field();
        pos_ = close + 1;
        return known;
      }
    }
    return FlagText(field_text());
  }
  std::string plain_string() { return std::string(field_text()); }

  // The rest of a string holding an escape or not closed, from its first quote or backslash.
  std::string_view escaped_string(std::size_t stop) {
    std::string& out = scratch_;
    out.clear();
    for (;; stop = quote_or_backslash(pos_)) {
      if (stop == line_.size() || (line_[stop] == '\\' && stop + 1 == line_.size()))
        fail(kStringExpected, label() + ": строка не закрыта двойной кавычкой"_cp);
      out.append(line_.substr(pos_, stop - pos_));
      if (line_[stop] == '"') {
        pos_ = stop + 1;
        return out;
      }
      const char escaped = line_[stop + 1];
      if (escaped == 'n' || escaped == '"' || escaped == '\\') {
        out += escaped == 'n' ? '\n' : escaped;
        pos_ = stop + 2;
      } else {
        // Any other character after a backslash: the backslash is a plain character.
        out += '\\';
        pos_ = stop + 1;
      }
    }
  }

  double real() {
    next_field();
    auto read = read_real_at(line_, pos_);
    if (!read) no_number();
    pos_ = read->end;
    return read->value;
  }

  // "," when more fields follow, ")" after the last one.
  void separator(bool last) {
    const char wanted = last ? ')' : ',';
    if (at(wanted)) {
      ++pos_;
      return;
    }
    no_separator(wanted);
  }

  // Just past what has been read.
  std::size_t position() const { return pos_; }

  // The 8 fields of a rule and the ")" after them, into a rule that is empty.
  void rule_fields(Rule& r) {
    auto flag = [&](FlagText& field) {
      field = this->flag();
      separator(false);
    };
    auto node = [&](Text& field) {
      field = text();
      separator(false);
    };
    flag(r.kind);
    flag(r.reversibility);
    node(r.conclusion);
    flag(r.polarity1);
    node(r.premise1);
    flag(r.polarity2);
    node(r.premise2);
    r.certainty = real();
    separator(true);
  }

  // The rule term of infer_summary, written like a vur fact.
  void rule_term(Rule& r) {
    next_field();
    const int outer_field = field_;
    std::string_view n = name();
    if (n != rul::kind_name(Kind::vur))
      fail(kUnknownKind, label() + ": ожидается правило vur(...)"_cp);
    open();
    in_term_ = true;
    field_ = 0;
    rule_fields(r);
    in_term_ = false;
    field_ = outer_field;
  }

 private:
  static bool ends_name(char c) { return c == '(' || c == ')' || c == ',' || c == ']'; }
  // The offset of the first double quote or backslash from pos on, the line's size when none.
  // Eight bytes at a time: a byte equal to c is a zero byte of word ^ c, and the lowest byte the
  // borrow test marks is the first such byte.
  std::size_t quote_or_backslash(std::size_t pos) const {
    const char* bytes = line_.data();
    const std::size_t size = line_.size();
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t kOnes = 0x0101010101010101;
      constexpr std::uint64_t kHigh = 0x8080808080808080;
      for (; pos + 8 <= size; pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + pos, 8);
        const std::uint64_t quote = word ^ (kOnes * '"');
        const std::uint64_t backslash = word ^ (kOnes * '\\');
        const std::uint64_t found =
            (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHigh;
        if (found) return pos + static_cast<std::size_t>(std::countr_zero(found) / 8);
      }
    }
    while (pos < size && bytes[pos] != '"' && bytes[pos] != '\\') ++pos;
    return pos;
  }
  bool at(char c) const { return pos_ < line_.size() && line_[pos_] == c; }
  void next_field() { ++field_; }

  // "Поле 3", or "поля 3" after "После"; fields inside the rule term are named so.
  std::string label(bool genitive = false) const {
    std::string text = (genitive ? "поля "_cp : "Поле "_cp) + std::to_string(field_);
    if (in_term_) text += " правила"_cp;
    return text;
  }

  static std::string shown(std::string_view name) {
    if (name.size() <= kShownNameLength) return '"' + std::string(name) + '"';
    return '"' + std::string(name.substr(0, kShownNameLength)) + "...\"";
  }

  // The failures, out of the way of the reading itself.
  [[noreturn]] [[gnu::noinline]] [[gnu::cold]] void no_string() const {
    fail(kStringExpected, label() + ": ожидается строка в двойных кавычках"_cp);
  }
  [[noreturn]] [[gnu::noinline]] [[gnu::cold]] void no_number() const {
    fail(kRealExpected, label() + ": ожидается число"_cp);
  }
  [[noreturn]] [[gnu::noinline]] [[gnu::cold]] void no_separator(char wanted) const {
    fail(kSeparatorExpected, "После "_cp + label(true) + " ожидается \""_cp + wanted + '"');
  }

  [[noreturn]] void fail(int error, const std::string& cause) const {
    throw PlatformError(cause, error, file_, number_);
  }

  std::string_view line_;
  std::size_t pos_ = 0;
  long number_;
  const std::string& file_;
  TextWriter* texts_;
  std::string scratch_;
  int field_ = 0;
  bool in_term_ = false;
};

// A rule record is filled where it stands in its table; should the line turn out malformed, the
// half-filled record is taken out again, so a failed line adds nothing.
void read_rule(Table<Rule>& table, LineReader& in) {
  Rule& rule = table.emplace_last();
  try {
    in.rule_fields(rule);
  } catch (...) {
    table.remove_last();
    throw;
  }
}

Kind read_fact(FactStore& store, LineReader& in) {
  const Kind kind = in.kind();
  if (kind == Kind::adjustflag) {
    store.adjustflag.emplace_last();
    return kind;
  }
  in.open();
  auto last_text = [&] {
    Text s = in.text();
    in.separator(true);
    return s;
  };
  auto last_string = [&] {
    std::string s = in.plain_string();
    in.separator(true);
    return s;
  };
  auto string_then_real = [&]() -> std::pair<std::string, double> {
    std::string s = in.plain_string();
    in.separator(false);
    double v = in.real();
    in.separator(true);
    return {std::move(s), v};
  };
  switch (kind) {
    case Kind::adjustflag:
      break;
    case Kind::convstack:
      store.convstack.emplace_last(last_string());
      break;
    case Kind::danswer: {
      auto [name, value] = string_then_real();
      store.danswer.emplace_last(std::move(name), value);
      break;
    }
    case Kind::dbvur:
      read_rule(store.dbvur, in);
      break;
    case Kind::define: {
      Text variable = in.text();
      in.separator(false);
      store.define.add_last({std::move(variable), last_text()});
      break;
    }
    case Kind::evidence: {
      auto [name, value] = string_then_real();
      store.evidence.add_last({std::move(name), value});
      break;
    }
    case Kind::hypotesis_node:
      store.hypotesis_node.emplace_last(last_text());
      break;
    case Kind::vur:
      read_rule(store.vur, in);
      break;
    case Kind::infer_summary: {
      InferSummary summary;
      in.rule_term(summary.rule);
      in.separator(false);
      summary.certainty = in.real();
      in.separator(true);
      store.infer_summary.add_last(std::move(summary));
      break;
    }
    case Kind::stackvalue: {
      double value = in.real();
      in.separator(true);
      store.stackvalue.emplace_last(value);
      break;
    }
    case Kind::tdbvur:
      read_rule(store.tdbvur, in);
      break;
    case Kind::terminal_node:
      store.terminal_node.emplace_last(last_text());
      break;
    case Kind::varvalue: {
      auto [name, value] = string_then_real();
      store.varvalue.add_last({std::move(name), value});
      break;
    }
  }
  // The rest of the line is not looked at.
  return kind;
}

// Whatever follows a fact is passed over by the loader: a check wants to know when it is more
// than blanks.
void note_tail(LineNotes& notes, std::string_view tail, long number) {
  const bool blank = std::all_of(tail.begin(), tail.end(),
                                 [](char c) { return is_blank(static_cast<std::uint8_t>(c)); });
  if (blank) return;
  const bool longer = tail.size() > LineNotes::kShownBytes;
  notes.tails.push_back({number, std::string(tail.substr(0, LineNotes::kShownBytes)), longer});
}

void note_line(FactStore& store, std::string_view line, long number, const std::string& file_name,
               TextWriter& texts, LineNotes& notes) {
  LineReader in(line, number, file_name, &texts);
  Kind kind;
  try {
    kind = read_fact(store, in);
  } catch (const PlatformError& e) {
    notes.refused.push_back(e);
    return;
  }
  const auto at = static_cast<std::uint32_t>(number);
  switch (kind) {
    case Kind::vur:
      notes.vur_lines.push_back(at);
      break;
    case Kind::terminal_node:
      notes.terminal_lines.push_back(at);
      break;
    case Kind::hypotesis_node:
      notes.hypothesis_lines.push_back(at);
      break;
    case Kind::define:
      notes.define_lines.push_back(at);
      break;
    default:
      break;
  }
  note_tail(notes, line.substr(in.position()), number);
}

}  // namespace

void for_each_fact_line(std::string_view text,
                        const std::function<void(std::string_view line, long number)>& visit) {
  for_each_line(text, visit);
}

std::size_t parse_fact_line(FactStore& store, std::string_view line, long number,
                            const std::string& file_name, TextWriter* texts) {
  LineReader in(line, number, file_name, texts);
  read_fact(store, in);
  return in.position();
}

long parse_facts(FactStore& store, std::string_view text, const std::string& file_name) {
  TextWriter texts;
  long lines = 0;
  for_each_line(text, [&](std::string_view line, long number) {
    LineReader in(line, number, file_name, &texts);
    read_fact(store, in);
    lines = number;
  });
  return lines;
}

long parse_facts_noting(FactStore& store, std::string_view text, const std::string& file_name,
                        LineNotes& notes) {
  TextWriter texts;
  long lines = 0;
  for_each_line(text, [&](std::string_view line, long number) {
    note_line(store, line, number, file_name, texts, notes);
    lines = number;
  });
  return lines;
}

long parse_utf8_noting(FactStore& store, std::string_view bytes, bool at_file_start,
                       const std::string& file_name, LineNotes& notes) {
  TextWriter texts;
  long lines = 0;
  std::string line_text;
  for_each_line(bytes, [&](std::string_view line, long number) {
    lines = number;
    const bool marked = at_file_start && number == 1 && line.starts_with("\xEF\xBB\xBF");
    try {
      line_text.resize(line.size());
      std::memcpy(line_text.data(), line.data(), line.size());
      line_text.resize(decode_in_place(line_text.data(), line_text.size(),
                                       marked ? TextEncoding::utf8_bom : TextEncoding::utf8,
                                       file_name));
    } catch (const PlatformError& e) {
      notes.refused.emplace_back(e.cause(), e.number(), e.file(), number);
      return;
    }
    note_line(store, line_text, number, file_name, texts, notes);
  });
  return lines;
}

std::string rule_file_text(std::string bytes, const std::string& file_name) {
  const TextEncoding encoding = guess_encoding(bytes);
  if (encoding == TextEncoding::cp866) return bytes;
  return decode_text(bytes, encoding, file_name);
}

}  // namespace vur
