// Case files of `vurshell test`: an answers file whose comment lines of the form
//   # ожидается: HYPOTHESIS = 0.7            (equal in the 11 digits of the results window)
//   # ожидается: HYPOTHESIS = 0.6..0.8       (a range, both ends included)
//   # ожидается: HYPOTHESIS >= 0.5           (also >, <= and <)
//   # ожидается: HYPOTHESIS = нет заключения
// hold what the consultation is expected to give. The expectations sit in comments, so that a
// case file is at the same time an answers file for `vurshell consult --answers`.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_encoding.h"

namespace vur::cli {

struct Expectation {
  enum class Kind { equal, range, at_least, above, at_most, below, no_conclusion };
  long line = 0;
  std::string hypothesis;  // CP866
  Kind kind = Kind::equal;
  double low = 0;       // equal, range, at_least, above
  double high = 0;      // range, at_most, below
  std::string written;  // UTF-8: what the hypothesis is expected to get, as the line says it
  // The bytes of the file that --update replaces: from the sign to the end of the line.
  std::size_t replace_begin = 0;
  std::size_t replace_end = 0;
  bool blank_after_sign = true;
};

// A case file that cannot be used: the line and what is wrong (UTF-8).
class CaseFileError : public std::runtime_error {
 public:
  CaseFileError(long line, const std::string& what) : std::runtime_error(what), line_(line) {}
  long line() const { return line_; }

 private:
  long line_;
};

struct CaseFile {
  std::string name;   // as given or found (UTF-8)
  std::string bytes;  // as read
  TextEncoding encoding = TextEncoding::utf8;
  std::string text;  // CP866, for the answers
  std::vector<Expectation> expectations;
};

// Throws CaseFileError for a malformed expectation or two for one hypothesis, PlatformError for a
// UTF-8 character without a CP866 form.
CaseFile parse_case_file(std::string name, std::string bytes);

// Whether the value (none: no conclusion) meets the expectation; values are compared as the
// results window shows them.
bool expectation_met(const Expectation& expectation, std::optional<double> value);

// "0.7" or "нет заключения" (UTF-8).
std::string result_text(std::optional<double> value);

// The file bytes with the expectations given replaced by "= VALUE" of the values given; every
// other byte as it was. Pre: each index is one of case_file.expectations, each at most once.
std::string updated_case_bytes(
    const CaseFile& case_file,
    const std::vector<std::pair<std::size_t, std::optional<double>>>& new_values);

// A node text or hypothesis as a key: in double quotes when it would not read back otherwise
// (blanks at its ends, a leading "#" or quote). CP866 in, CP866 out.
std::string written_key(std::string_view cp866);

// The line of an expectation that the value is what it is (CP866).
std::string expectation_line(std::string_view hypothesis, std::optional<double> value);

}  // namespace vur::cli
