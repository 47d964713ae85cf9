// Rule-set files: the whole fact store, one fact per line, CP866, CR LF.
#pragma once

#include <string>

#include "kb/fact_store.h"

namespace vur {

// Writes every fact of the store. Throws PlatformError when the file cannot be written; the
// existing file is then left as it was.
void write_all(const FactStore& store, const std::string& cp866_name);
// Appends every fact of the file to the end of its table, in file order. A malformed line throws
// PlatformError with its number (1402, 1403, 1407, 1408, 1409) after the earlier lines were added.
void read_all(FactStore& store, const std::string& cp866_name);

}  // namespace vur
