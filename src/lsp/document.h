// One document the editor has open: its text as the editor holds it, and what the server reads
// from it. Not for several threads at once: even a reader builds the index at its first use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document_index.h"
#include "lsp/unit_text.h"

namespace vur::lsp {

class Document {
 public:
  explicit Document(std::string utf8, long version = 0);

  // A change the editor sends: the whole text anew, or a range of it replaced (in UTF-16 units
  // of the text as it stands before this change).
  struct Change {
    std::optional<Range> range;
    std::string text;  // UTF-8
  };
  // The changes one after the other.
  void apply(const std::vector<Change>& changes);
  void set_version(long version) { version_ = version; }

  long version() const { return version_; }
  const std::string& utf8() const { return utf8_; }
  const UnitText& text() const { return text_; }
  const LineTable& lines() const { return lines_; }
  // Line i of the units, none beyond the last.
  std::optional<std::string_view> line(long i) const;
  // Built at the first call after a change.
  const DocumentIndex& index() const;

 private:
  void reread();

  std::string utf8_;
  long version_;
  UnitText text_;
  LineTable lines_{""};
  mutable std::unique_ptr<DocumentIndex> index_;
};

}  // namespace vur::lsp
