#include "kb/rul_file.h"

// Placeholder until the file format lands.
namespace vur {
void write_all(const FactStore&, const std::string&) {}
void read_all(FactStore&, const std::string&) {}
}  // namespace vur
