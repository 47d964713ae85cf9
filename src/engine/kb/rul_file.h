// Rule-set files: the whole fact store, one fact per line, CP866, CR LF.
#pragma once

#include <string>
#include <string_view>

#include "engine/kb/fact_store.h"

namespace vur {

// Writes every fact of the store, replacing the file in one step. Throws PlatformError when the
// file cannot be written; the existing file is then left as it was.
void write_all(const FactStore& store, const std::string& cp866_name);
// Appends every fact of the file to the end of its table, in file order. A malformed line throws
// PlatformError with its number (1402, 1403, 1407, 1408, 1409) after the earlier lines were added.
void read_all(FactStore& store, const std::string& cp866_name);

// The file text of the store: every fact in kind order, each kind in table order.
std::string format_facts(const FactStore& store);

// Appends the facts of a CP866 file text (CR LF or LF line ends). file_name goes into errors.
void parse_facts(FactStore& store, std::string_view text, const std::string& file_name);

// The CP866 text of the bytes of a rule file: a file saved by a modern editor (well-formed UTF-8
// whose every character has a CP866 form) is converted, a leading byte-order mark dropped; any
// other file is CP866 already and is returned as it is.
std::string rule_file_text(std::string bytes);

}  // namespace vur
