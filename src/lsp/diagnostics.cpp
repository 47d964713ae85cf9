/*
 * Turns the findings of the rule check into protocol diagnostics. A text that cannot be converted
 * to CP866 yields a single error and is not checked further. Otherwise the check runs on the text
 * without its byte order mark, and its line numbers, counted as the loader counts them, are mapped
 * back to the document's lines.
 */
#include "lsp/diagnostics.h"

#include <algorithm>
#include <string_view>

#include "cli/check_rule_set.h"
#include "lsp/protocol_json.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/text_encoding.h"

namespace vur::lsp {

namespace {

constexpr int kError = 1;
constexpr int kWarning = 2;

// Member by member: a braced list would copy each member once more.
nlohmann::json diagnostic(const Range& range, int severity, const std::string& cp866_text) {
  nlohmann::json made = nlohmann::json::object();
  made["range"] = to_json(range);
  made["severity"] = severity;
  made["source"] = "vurshell";
  made["message"] = cp866::to_utf8(cp866_text);
  return made;
}

Range whole_line(const Document& document, long line) {
  // Keeps the line inside the document, since the line lookup below is dereferenced without a
  // check.
  line = std::clamp(line, 0L, document.lines().size() - 1);
  const auto length = static_cast<long>(document.line(line)->size());
  return {{line, 0}, {line, length}};
}

// The loader refuses a UTF-8 file with a character that has no CP866 form: one error there.
nlohmann::json refusal(const Document& document) {
  std::string cause = "Знак без формы в кодировке CP866"_cp;
  try {
    // Decoded only for the exception: its cause becomes the message, and the text set above serves
    // if nothing is thrown.
    decode_text(document.utf8(), TextEncoding::utf8_bom, {});
  } catch (const PlatformError& error) {
    cause = error.cause();
  }
  const Position start = document.lines().position(document.text().first_without_form);
  // The range covers the whole character, so one that takes two UTF-16 units is marked over both.
  const auto units = static_cast<long>(document.text().first_without_form_units);
  return nlohmann::json::array(
      {diagnostic({start, {start.line, start.character + units}}, kError, cause)});
}

}  // namespace

nlohmann::json diagnostics(const Document& document) {
  if (!document.text().convertible()) return refusal(document);
  std::string_view text = document.text().units;
  if (document.text().byte_order_mark) text.remove_prefix(1);
  const std::vector<long> starts = loader_line_starts(document.text().units);
  const cli::Findings findings = cli::check_rule_text(std::string(text));
  nlohmann::json out = nlohmann::json::array();
  out.get_ref<nlohmann::json::array_t&>().reserve(findings.size());
  for (const cli::Finding& finding : findings) {
    const auto loader_line = static_cast<std::size_t>(std::max(finding.line, 1L)) - 1;
    const long line = starts[std::min(loader_line, starts.size() - 1)];
    out.push_back(diagnostic(whole_line(document, line),
                             finding.severity == cli::Severity::error ? kError : kWarning,
                             finding.text));
  }
  return out;
}

}  // namespace vur::lsp
