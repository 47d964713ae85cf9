// Rule-set files: the whole fact store, one fact per line, CP866, CR LF.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/kb/fact_store.h"
#include "engine/kb/line_notes.h"
#include "platform/text_encoding.h"

namespace vur {

// Writes every fact of the store, replacing the file in one step, in the encoding the file being
// replaced has on disk (a new file is CP866); returns that encoding. Only a regular file is
// replaced (see save_text_file). Throws PlatformError when the file cannot be written; the
// existing file is then left as it was.
TextEncoding write_all(const FactStore& store, const std::string& cp866_name);

// How write_all and format_facts make the file text: in pieces of piece_facts facts in file order
// (the last one shorter), up to `threads` of them formatted at once (0: as many as the processors
// this program may run on, within a cap) while the finished ones are written in order. The text
// is the same whatever the split.
struct SaveSplit {
  std::size_t piece_facts = 8192;
  unsigned threads = 0;
};
TextEncoding write_all(const FactStore& store, const std::string& cp866_name,
                       const SaveSplit& split);

// Appends every fact of the file to the end of its table, in file order, all or nothing: a file
// that cannot be read, a UTF-8 character without a CP866 form, a malformed line (error 1402,
// 1403, 1407, 1408, 1409) or too little memory throws PlatformError and leaves the store as it
// was. Returns the encoding the file was read in.
TextEncoding read_all(FactStore& store, const std::string& cp866_name);

// How read_all takes a file apart: in pieces of whole lines of about piece_size bytes (a longer
// line makes its piece longer), up to `threads` of them parsed at once (0: as many as the
// machine runs, within a cap). A file of one piece is read on the calling thread.
struct LoadSplit {
  std::size_t piece_size = std::size_t{1} << 20;
  unsigned threads = 0;
};
TextEncoding read_all(FactStore& store, const std::string& cp866_name, const LoadSplit& split);

// The rule tables of a file as a rule set to share between consultations: read_all into a fresh
// store, whose records of an earlier consultation are then let go.
std::shared_ptr<const RuleSet> read_rule_set(const std::string& cp866_name);
// The rule tables of the store as a rule set to share; the store keeps its consultation tables.
std::shared_ptr<const RuleSet> share_rule_set(FactStore&& store);

// The same for a check of the file: a refused line adds nothing and is noted, and the reading
// goes on; notes also gets the line of every rule, node and definition record and the text
// after facts (see LineNotes). A file that cannot be read at all, or too little memory, still
// throws. A normal load is not changed by this reading.
TextEncoding read_all_noting(FactStore& store, const std::string& cp866_name, LineNotes& notes,
                             const LoadSplit& split = {});

// The file text of the store: every fact in kind order, each kind in table order.
std::string format_facts(const FactStore& store);
std::string format_facts(const FactStore& store, const SaveSplit& split);

// Appends the facts of a CP866 file text (CR LF or LF line ends) and returns the number of lines
// read. file_name goes into errors.
long parse_facts(FactStore& store, std::string_view text, const std::string& file_name);

// parse_facts for a check: every line that parses is appended, every line that does not is noted
// in notes, and the reading goes on. Returns the number of lines read.
long parse_facts_noting(FactStore& store, std::string_view text, const std::string& file_name,
                        LineNotes& notes);
// The same for the bytes of a UTF-8 file, converted line by line: a line with a character that
// has no CP866 form is noted as refused. at_file_start: the bytes begin the file, where a
// byte-order mark may stand.
long parse_utf8_noting(FactStore& store, std::string_view bytes, bool at_file_start,
                       const std::string& file_name, LineNotes& notes);

// The lines of a file text as the loader takes them: LF ends a line, a CR before it is dropped, a
// DOS end-of-file mark at the very end is no line. number counts from 1.
void for_each_fact_line(std::string_view text,
                        const std::function<void(std::string_view line, long number)>& visit);

// Appends the fact of one line (without its line end) and returns the offset just past it; the
// loader ignores whatever follows. A malformed line throws as parse_facts does. Its texts are
// made by texts, which a reader of many lines keeps from one line to the next; without one,
// each text has a block of its own.
std::size_t parse_fact_line(FactStore& store, std::string_view line, long number,
                            const std::string& file_name, TextWriter* texts = nullptr);

// The CP866 text of the bytes of a rule file in the encoding guess_encoding finds: a file a
// modern editor saved as UTF-8 is converted (a leading byte-order mark dropped), any other file
// is CP866 already and is returned as it is. A UTF-8 character without a CP866 form throws
// PlatformError naming file_name, its line and column.
std::string rule_file_text(std::string bytes, const std::string& file_name = {});

}  // namespace vur
