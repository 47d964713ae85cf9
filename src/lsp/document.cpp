/*
 * Keeps the UTF-8 text as the source and derives the units, the line table and the index from it.
 * Changes edit the UTF-8 text in order, and the derived parts are renewed once after the last.
 */
#include "lsp/document.h"

namespace vur::lsp {

Document::Document(std::string utf8, long version) : utf8_(std::move(utf8)), version_(version) {
  reread();
}

void Document::apply(const std::vector<Change>& changes) {
  for (const Change& change : changes) {
    if (change.range)
      replace_range(utf8_, *change.range, change.text);
    else
      utf8_ = change.text;
  }
  reread();
}

std::optional<std::string_view> Document::line(long i) const {
  if (i < 0 || i >= lines_.size()) return std::nullopt;
  return lines_.line(text_.units, i);
}

const DocumentIndex& Document::index() const {
  if (!index_) index_ = std::make_unique<DocumentIndex>(text_, lines_);
  return *index_;
}

void Document::reread() {
  text_ = to_unit_text(utf8_);
  // Needs the new text_, so it must follow the conversion.
  lines_ = LineTable(text_.units);
  index_.reset();
}

}  // namespace vur::lsp
