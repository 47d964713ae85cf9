/*
 * Reads expectations out of the comment lines of an answers file, checks values against them and
 * writes new values back in place. Parsing works on a CP866 form of each line, but it also records
 * byte offsets into the file as read, so that an update can splice the original bytes whatever
 * their encoding. Comparisons go through the displayed text of a number, so a value that looks
 * equal to the user is equal here. Written keys and expectation lines follow the syntax that the
 * parser accepts.
 */
#include "cli/case_file.h"

#include <algorithm>

#include "cli/consult_answers.h"
#include "engine/formula/formula_tokens.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

const std::string kExpectedWord = "ожидается:"_cp;
const std::string kNoConclusion = "нет заключения"_cp;

// Where the sign between hypothesis and expectation stands in an expectation's text (CP866 or
// UTF-8 alike: only ASCII bytes are looked at): the last "=", "<" or ">", with the "<" or ">"
// before an "=". A hypothesis text may hold any of them; its expectation holds none.
struct Sign {
  std::size_t begin = std::string_view::npos;
  std::size_t end = 0;
};
// For "A >= 0.5" the last match is the "=" at 3 with ">" before it, giving begin 2 and end 4; for
// "A = 0.7" it gives 2 and 3. Without a sign, begin stays npos, which callers test for.
Sign find_sign(std::string_view text) {
  const std::size_t at = text.find_last_of("=<>");
  if (at == std::string_view::npos) return {};
  const bool two = text[at] == '=' && at > 0 && (text[at - 1] == '<' || text[at - 1] == '>');
  return two ? Sign{at - 1, at + 1} : Sign{at, at + 1};
}

// Where the text after "#" and "ожидается:" begins in the line (CP866); none for any other line.
std::optional<std::size_t> expectation_start(std::string_view line) {
  const std::string_view trimmed = trim_blanks(line);
  if (trimmed.empty() || trimmed.front() != '#') return std::nullopt;
  const std::string_view after_hash = trim_blanks(trimmed.substr(1));
  if (!lower_case(after_hash).starts_with(kExpectedWord)) return std::nullopt;
  // The trimmed view still points into line, so the pointer difference is an offset in it. In "#
  // ожидается: A = 1" the word starts at 2 and takes 10 bytes in CP866, giving 12.
  return static_cast<std::size_t>(after_hash.data() - line.data()) + kExpectedWord.size();
}

std::optional<double> certainty_number(std::string_view text) {
  const auto value = parse_typed_number(trim_blanks(text), BarePoint::allowed);
  // The range test is written as a negation so that a NaN, which fails both comparisons, is
  // refused too.
  if (!value || !(*value >= -1.0 && *value <= 1.0)) return std::nullopt;
  return value;
}

// As the results window shows it, read back.
double shown_value(double value) {
  return read_real_at(real_to_text(value))->value;
}

// Splits the text at its sign, so the hypothesis is what stands before it and may itself contain
// "=" or "<". The bounds that the kind needs are filled in, and malformed text throws with the
// line number.
Expectation read_expectation(std::string_view cp_body, long line) {
  const Sign sign = find_sign(cp_body);
  if (sign.begin == std::string_view::npos)
    throw CaseFileError(line, "ожидается «# ожидается: ГИПОТЕЗА = ЗНАЧЕНИЕ»");
  Expectation e;
  e.line = line;
  e.hypothesis = std::string(unquoted_key(trim_blanks(cp_body.substr(0, sign.begin))));
  if (e.hypothesis.empty()) throw CaseFileError(line, "нет гипотезы перед знаком");
  const std::string_view op = cp_body.substr(sign.begin, sign.end - sign.begin);
  const std::string_view value = trim_blanks(cp_body.substr(sign.end));
  // For "=" only the value is kept; other signs stay in the text, as in ">= 0.5".
  e.written = cp866::to_utf8(op == "=" ? value : std::string(op) + " " + std::string(value));
  const std::string bad_number = "значение «" + cp866::to_utf8(value) +
                                 "» не коэффициент от -1 до 1, не интервал A..B и не «нет "
                                 "заключения»";
  if (op == "=") {
    // "нет заключения" is recognised after "=" only; after another sign it fails as a number.
    if (lower_case(value) == kNoConclusion) {
      // "0.6..0.8" has its dots at 3, so the halves are the first 3 characters and what follows
      // position 5. Equal ends are accepted, reversed ones are not.
      e.kind = Expectation::Kind::no_conclusion;
    } else if (const std::size_t dots = value.find(".."); dots != std::string_view::npos) {
      const auto low = certainty_number(value.substr(0, dots));
      const auto high = certainty_number(value.substr(dots + 2));
      if (!low || !high) throw CaseFileError(line, bad_number);
      if (*low > *high)
        throw CaseFileError(line, "в интервале " + e.written + " начало больше конца");
      e.kind = Expectation::Kind::range;
      e.low = *low;
      e.high = *high;
    } else {
      const auto number = certainty_number(value);
      if (!number) throw CaseFileError(line, bad_number);
      e.kind = Expectation::Kind::equal;
      e.low = e.high = *number;
    }
    return e;
  }
  const auto number = certainty_number(value);
  if (!number)
    throw CaseFileError(line, "после «" + std::string(op) + "» ожидается коэффициент от -1 до 1");
  // Both bounds get the number, so a check may read whichever one suits its kind.
  e.low = e.high = *number;
  e.kind = op == ">="   ? Expectation::Kind::at_least
           : op == ">"  ? Expectation::Kind::above
           : op == "<=" ? Expectation::Kind::at_most
                        : Expectation::Kind::below;
  return e;
}

}  // namespace

CaseFile parse_case_file(std::string name, std::string bytes) {
  CaseFile c;
  c.name = std::move(name);
  c.bytes = std::move(bytes);
  c.encoding = guess_encoding(c.bytes);
  c.text = answers_text(c.bytes, c.name);
  std::string_view raw = c.bytes;
  std::size_t skipped = 0;
  // The three bytes of the UTF-8 mark are left out of the lines but added back to each offset,
  // since updates index the complete file.
  if (c.encoding == TextEncoding::utf8_bom) {
    skipped = 3;
    raw.remove_prefix(3);
  }
  for_each_answers_line(raw, [&](std::string_view raw_line, long number) {
    const std::string line =
        c.encoding == TextEncoding::cp866 ? std::string(raw_line) : cp866::from_utf8(raw_line);
    const auto start = expectation_start(line);
    if (!start) return;
    Expectation e = read_expectation(std::string_view(line).substr(*start), number);
    // Hypotheses are compared byte for byte in CP866, after quotes are removed.
    for (const Expectation& other : c.expectations)
      if (other.hypothesis == e.hypothesis)
        throw CaseFileError(number, "ожидание для «" + cp866::to_utf8(e.hypothesis) +
                                        "» уже было в строке " + std::to_string(other.line));
    const std::size_t line_offset =
        skipped + static_cast<std::size_t>(raw_line.data() - raw.data());
    // The same sign in the bytes as read: it is found by its ASCII bytes alone, after the colon
    // of "ожидается:", the first one of the line.
    const std::size_t colon = raw_line.find(':');
    // Offsets from the converted line would not do here, as each Cyrillic letter takes two bytes
    // in UTF-8. For "# ожидается: A = 0.7" in UTF-8 the colon is at 20 and the sign 3 bytes into
    // the rest, so replacement begins at 24 within the line.
    const Sign sign = find_sign(raw_line.substr(colon + 1));
    e.replace_begin = line_offset + colon + 1 + sign.begin;
    e.replace_end = line_offset + raw_line.size();
    const std::size_t after = colon + 1 + sign.end;
    // Remembers the spacing style, so "A=0.7" is updated without gaining a blank.
    e.blank_after_sign =
        after >= raw_line.size() || raw_line[after] == ' ' || raw_line[after] == '\t';
    c.expectations.push_back(std::move(e));
  });
  return c;
}

bool expectation_met(const Expectation& e, std::optional<double> value) {
  if (e.kind == Expectation::Kind::no_conclusion) return !value;
  // A missing conclusion fails every kind that expects a number.
  if (!value) return false;
  const double v = shown_value(*value);
  switch (e.kind) {
    case Expectation::Kind::equal:
      return real_to_text(*value) == real_to_text(e.low);
    case Expectation::Kind::range:
      // The bounds are rounded like the value; otherwise a result displayed as 0.6 but stored
      // slightly lower would miss the range 0.6..0.8.
      return v >= shown_value(e.low) && v <= shown_value(e.high);
    case Expectation::Kind::at_least:
      return v >= shown_value(e.low);
    case Expectation::Kind::above:
      return v > shown_value(e.low);
    case Expectation::Kind::at_most:
      return v <= shown_value(e.high);
    case Expectation::Kind::below:
      return v < shown_value(e.high);
    // Already answered at the top; listed so that the switch names each kind.
    case Expectation::Kind::no_conclusion:
      break;
  }
  return false;
}

std::string result_text(std::optional<double> value) {
  return value ? real_to_text(*value) : "нет заключения";
}

std::string updated_case_bytes(
    const CaseFile& c,
    const std::vector<std::pair<std::size_t, std::optional<double>>>& new_values) {
  // The copying below moves forward through the file once, so replacements must be in byte order
  // whatever order the caller gave.
  std::vector<std::pair<std::size_t, std::optional<double>>> sorted = new_values;
  std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
    return c.expectations[a.first].replace_begin < c.expectations[b.first].replace_begin;
  });
  std::string out;
  std::size_t done = 0;
  for (const auto& [index, value] : sorted) {
    const Expectation& e = c.expectations[index];
    // Copies the untouched bytes since the last replacement. A repeated index would make this
    // length wrap around, hence the precondition on indices.
    out.append(c.bytes, done, e.replace_begin - done);
    // The whole sign is replaced, so ">= 0.5" with a new value of 0.7 becomes "= 0.7".
    std::string text = std::string("=") + (e.blank_after_sign ? " " : "") + result_text(value);
    out += c.encoding == TextEncoding::cp866 ? cp866::from_utf8(text) : text;
    done = e.replace_end;
  }
  out.append(c.bytes, done);
  return out;
}

std::string written_key(std::string_view cp866_text) {
  // An empty text is quoted as well, since a bare empty key could not be told from a missing one.
  const bool plain = !cp866_text.empty() && trim_blanks(cp866_text) == cp866_text &&
                     cp866_text.front() != '#' && cp866_text.front() != '"';
  return plain ? std::string(cp866_text) : "\"" + std::string(cp866_text) + "\"";
}

std::string expectation_line(std::string_view hypothesis, std::optional<double> value) {
  return "# ожидается: "_cp + written_key(hypothesis) + " = " +
         cp866::from_utf8(result_text(value));
}

}  // namespace vur::cli
