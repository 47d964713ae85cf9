#include "peak_memory.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cli/check_rule_set.h"
#include "engine/kb/rul_file.h"
#include "platform/system_services.h"

extern char** environ;

namespace vur::bench {

namespace {

constexpr const char* kChildFlag = "--vur-peak-child";

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in bytes.
std::size_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(field.size())) * 1024;
  return 0;
}

void reset_high_water_mark() {
  std::ofstream clear_refs("/proc/self/clear_refs");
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
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> args{"/proc/self/exe", kChildFlag, std::to_string(pipe_fds[1])};
  args.insert(args.end(), operation.begin(), operation.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t child = 0;
  const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (failed) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("no child");
  }
  std::size_t growth = 0;
  const bool got = ::read(pipe_fds[0], &growth, sizeof growth) == sizeof growth;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the measuring child failed");
  return growth;
}

std::optional<int> run_peak_child(int argc, char** argv) {
  if (argc < 4 || std::string(argv[1]) != kChildFlag) return std::nullopt;
  const int fd = std::stoi(argv[2]);
  try {
    const std::size_t growth = run_operation(std::vector<std::string>(argv + 3, argv + argc));
    return ::write(fd, &growth, sizeof growth) == sizeof growth ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peak measure: %s\n", e.what());
    return 1;
  }
}

}  // namespace vur::bench
