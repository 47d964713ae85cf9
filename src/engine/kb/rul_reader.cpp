// Reading rule files: each line is one fact, appended to the end of its table.
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <optional>
#include <utility>

#include "engine/kb/rul_file.h"
#include "engine/kb/rul_kinds.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/real_text.h"
#include "platform/system_services.h"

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
  LineReader(std::string_view line, long number, const std::string& file)
      : line_(line), number_(number), file_(file) {}

  // The characters up to the first "(", ")", "," or "]", or the end of the line.
  std::string_view name() {
    std::size_t end = line_.find_first_of("(),]", pos_);
    if (end == std::string_view::npos) end = line_.size();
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

  // A string must begin right here with a double quote; it runs to the next unescaped one.
  std::string string() {
    next_field();
    if (!at('"')) fail(kStringExpected, label() + ": ожидается строка в двойных кавычках"_cp);
    ++pos_;
    std::string out;
    for (;;) {
      std::size_t stop = line_.find_first_of("\"\\", pos_);
      if (stop == std::string_view::npos || (line_[stop] == '\\' && stop + 1 == line_.size()))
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
    if (!read) fail(kRealExpected, label() + ": ожидается число"_cp);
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
    fail(kSeparatorExpected, "После "_cp + label(true) + " ожидается \""_cp + wanted + '"');
  }

  // Just past what has been read.
  std::size_t position() const { return pos_; }

  // The 8 fields of a rule and the ")" after them.
  Rule rule_fields() {
    Rule r;
    for (std::string* field : {&r.kind, &r.reversibility, &r.conclusion, &r.polarity1, &r.premise1,
                               &r.polarity2, &r.premise2}) {
      *field = string();
      separator(false);
    }
    r.certainty = real();
    separator(true);
    return r;
  }

  // The rule term of infer_summary, written like a vur fact.
  Rule rule_term() {
    next_field();
    const int outer_field = field_;
    std::string_view n = name();
    if (n != rul::kind_name(Kind::vur))
      fail(kUnknownKind, label() + ": ожидается правило vur(...)"_cp);
    open();
    in_term_ = true;
    field_ = 0;
    Rule r = rule_fields();
    in_term_ = false;
    field_ = outer_field;
    return r;
  }

 private:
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

  [[noreturn]] void fail(int error, const std::string& cause) const {
    throw PlatformError(cause, error, file_, number_);
  }

  std::string_view line_;
  std::size_t pos_ = 0;
  long number_;
  const std::string& file_;
  int field_ = 0;
  bool in_term_ = false;
};

void read_fact(FactStore& store, LineReader& in) {
  const Kind kind = in.kind();
  if (kind == Kind::adjustflag) {
    store.adjustflag.add_last({});
    return;
  }
  in.open();
  auto last_string = [&] {
    std::string s = in.string();
    in.separator(true);
    return s;
  };
  auto string_then_real = [&]() -> std::pair<std::string, double> {
    std::string s = in.string();
    in.separator(false);
    double v = in.real();
    in.separator(true);
    return {std::move(s), v};
  };
  switch (kind) {
    case Kind::adjustflag:
      break;
    case Kind::convstack:
      store.convstack.add_last({last_string()});
      break;
    case Kind::danswer: {
      auto [name, value] = string_then_real();
      store.danswer.add_last({std::move(name), value});
      break;
    }
    case Kind::dbvur:
      store.dbvur.add_last(in.rule_fields());
      break;
    case Kind::define: {
      std::string variable = in.string();
      in.separator(false);
      store.define.add_last({std::move(variable), last_string()});
      break;
    }
    case Kind::evidence: {
      auto [name, value] = string_then_real();
      store.evidence.add_last({std::move(name), value});
      break;
    }
    case Kind::hypotesis_node:
      store.hypotesis_node.add_last({last_string()});
      break;
    case Kind::vur:
      store.vur.add_last(in.rule_fields());
      break;
    case Kind::infer_summary: {
      Rule rule = in.rule_term();
      in.separator(false);
      double value = in.real();
      in.separator(true);
      store.infer_summary.add_last({std::move(rule), value});
      break;
    }
    case Kind::stackvalue: {
      double value = in.real();
      in.separator(true);
      store.stackvalue.add_last({value});
      break;
    }
    case Kind::tdbvur:
      store.tdbvur.add_last(in.rule_fields());
      break;
    case Kind::terminal_node:
      store.terminal_node.add_last({last_string()});
      break;
    case Kind::varvalue: {
      auto [name, value] = string_then_real();
      store.varvalue.add_last({std::move(name), value});
      break;
    }
  }
  // The rest of the line is not looked at.
}

}  // namespace

void for_each_fact_line(std::string_view text,
                        const std::function<void(std::string_view line, long number)>& visit) {
  // Old DOS editors end a text file with an end-of-file mark (Ctrl-Z); it is no fact.
  if (text.ends_with('\x1A')) text.remove_suffix(1);
  long number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const char* end =
        static_cast<const char*>(std::memchr(text.data() + start, '\n', text.size() - start));
    std::size_t stop = end ? static_cast<std::size_t>(end - text.data()) : text.size();
    std::string_view line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line, ++number);
    start = stop + 1;
  }
}

std::size_t parse_fact_line(FactStore& store, std::string_view line, long number,
                            const std::string& file_name) {
  LineReader in(line, number, file_name);
  read_fact(store, in);
  return in.position();
}

void parse_facts(FactStore& store, std::string_view text, const std::string& file_name) {
  for_each_fact_line(text, [&](std::string_view line, long number) {
    parse_fact_line(store, line, number, file_name);
  });
}

std::string rule_file_text(std::string bytes, const std::string& file_name) {
  const TextEncoding encoding = guess_encoding(bytes);
  if (encoding == TextEncoding::cp866) return bytes;
  return decode_text(bytes, encoding, file_name);
}

TextEncoding read_all(FactStore& store, const std::string& cp866_name) {
  try {
    // Into a store of its own first: a file that fails part-way adds nothing.
    FactStore loaded;
    TextEncoding encoding;
    {
      const std::string bytes = read_text_file(cp866_name);
      encoding = guess_encoding(bytes);
      if (encoding == TextEncoding::cp866)
        parse_facts(loaded, bytes, cp866_name);
      else
        parse_facts(loaded, decode_text(bytes, encoding, cp866_name), cp866_name);
    }
    store.append(std::move(loaded));
    return encoding;
  } catch (const std::bad_alloc&) {
    throw PlatformError("Не удается прочитать файл: "_cp + out_of_memory_text(), 0, cp866_name);
  }
}

}  // namespace vur
