/*
 * Measures how far an operation on rule files raises resident memory. The parent side starts a
 * child marked by a flag; the child recognises the flag, runs the named operation and reports one
 * number. That number comes from two readings of the kernel's status file, with the high-water
 * mark reset between them.
 */
#include "peak_memory.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cli/check_rule_set.h"
#include "engine/kb/rul_file.h"
#include "platform/system_services.h"
#include "self_child.h"

namespace vur::bench {

namespace {

constexpr const char* kChildFlag = "--vur-peak-child";

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in bytes.
std::size_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  // stoul skips the padding and stops before the unit, so "VmRSS:   2048 kB" gives 2048 * 1024 =
  // 2097152; a field that is not found gives 0.
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(field.size())) * 1024;
  return 0;
}

void reset_high_water_mark() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  // The stream is buffered, so the 5 reaches the kernel when the stream closes on return, still
  // before the operation starts.
  clear_refs << "5";
}

template <class Op>
std::size_t growth_of(Op&& op) {
  const std::size_t before = status_bytes("VmRSS:");
  reset_high_water_mark();
  op();
  const std::size_t peak = status_bytes("VmHWM:");
  return peak > before ? peak - before : 0;
}

std::size_t run_operation(const std::vector<std::string>& args) {
  const std::string& what = args.at(0);
  if (what == "load")
    return growth_of([&] {
      // Destroyed before the peak is read, yet still counted, because the high-water mark
      // remembers it.
      FactStore loaded;
      read_all(loaded, args.at(1));
    });
  if (what == "save") {
    FactStore store;
    read_all(store, args.at(1));
    return growth_of([&] { write_all(store, args.at(2)); });
  }
  if (what == "check")
    return growth_of([&] {
      cli::ReadRuleSet read;
      cli::read_rule_file_into(args.at(1), read);
      cli::check_read_rule_set(read);
    });
  throw std::invalid_argument("unknown operation " + what);
}

}  // namespace

std::size_t peak_growth_bytes(const std::vector<std::string>& operation) {
  return self_child_result<std::size_t>(kChildFlag, operation);
}

std::optional<int> run_peak_child(int argc, char** argv) {
  const auto self = self_child_of(argc, argv, kChildFlag);
  if (!self) return std::nullopt;
  try {
    const std::size_t growth = run_operation(self->args);
    return report_to_parent(*self, &growth, sizeof growth);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peak measure: %s\n", e.what());
    return 1;
  }
}

}  // namespace vur::bench
