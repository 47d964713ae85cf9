// vurshell check of the million-fact rule set as a whole process, beside a dd read of the same
// file into a buffer of its size in the same run, with the process's peak memory; and the
// analyses of how rules combine their evidence, in-process, beside check without them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/check_reader.h"
#include "cli/check_rule_set.h"
#include "engine/kb/rul_file.h"
#include "large_rule_set.h"
#include "measure.h"
#include "plain_file_ops.h"
#include "scratch_dir.h"

namespace vur::bench {
namespace {

struct CheckFile {
  CheckFile() { std::ofstream(path, std::ios::binary) << format_facts(large_rule_set()); }
  ScratchDir dir;
  std::string path = dir.file("large-check.rul");
};

const CheckFile& check_file() {
  static CheckFile f;
  return f;
}

struct ProcessRun {
  double seconds;
  long peak_bytes;  // the child's largest resident set
};

// Runs the program with its output to /dev/null and waits for it.
ProcessRun run_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProcessRun run{};
  int status = 0;
  rusage usage{};
  run.seconds = seconds_of([&] {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
      throw std::runtime_error("cannot run " + args.front());
  });
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
    throw std::runtime_error(args.front() + " failed");
  run.peak_bytes = usage.ru_maxrss * 1024;
  return run;
}

void BM_CheckCommand(benchmark::State& state) {
  const std::string& file = check_file().path;
  const std::string block = "bs=" + std::to_string(file_size(file));
  long peak = 0;
  measure_against(
      state,
      [&] {
        const ProcessRun run = run_process({VUR_SHELL_BINARY, "check", file});
        peak = std::max(peak, run.peak_bytes);
        return run.seconds;
      },
      [&] {
        run_process({"/bin/dd", "if=" + file, "of=/dev/null", block});
      });
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(file_size(file));
}

double check_seconds(const std::string& file, const cli::CheckScope& scope) {
  return seconds_of([&] {
    cli::ReadRuleSet read;
    cli::read_rule_file_into(file, read);
    benchmark::DoNotOptimize(cli::check_read_rule_set(read, scope).size());
  });
}

// Every check beside the checks without those of how rules combine their evidence: x_ref is
// what the latter add, as a multiple of the check without them.
void BM_CheckEvidence(benchmark::State& state) {
  const std::string& file = check_file().path;
  measure_against(
      state, [&] { return check_seconds(file, {}); },
      [&] { check_seconds(file, cli::CheckScope{.evidence = false}); });
}

BENCHMARK(BM_CheckCommand)->Apply(once_in_each_of_five);
BENCHMARK(BM_CheckEvidence)->Apply(once_in_each_of_five);

}  // namespace
}  // namespace vur::bench
