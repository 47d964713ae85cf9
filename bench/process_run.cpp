/*
 * Times a program and takes its peak memory through an intermediate process. The calling side
 * passes the command line to a flagged copy of this program, which spawns the target, waits for it
 * and sends the filled record back as raw bytes. A target that fails leaves no record, only exit
 * status 1.
 */
#include "process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "self_child.h"

extern char** environ;

namespace vur::bench {

namespace {

constexpr const char* kChildFlag = "--vur-run-process";

}  // namespace

ProcessRun run_process(const std::vector<std::string>& args) {
  return self_child_result<ProcessRun>(kChildFlag, args);
}

std::optional<int> run_process_child(int argc, char** argv) {
  auto self = self_child_of(argc, argv, kChildFlag);
  if (!self) return std::nullopt;
  const int report = self->report_fd;
  std::vector<char*> program = argument_pointers(self->args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The report descriptor is for this process and its parent, so the target must not inherit it.
  posix_spawn_file_actions_addclose(&actions, report);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Started before the spawn, so the measured time includes creating the process and loading the
  // program.
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failed = ::posix_spawnp(&child, program[0], &actions, nullptr, program.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    std::fprintf(stderr, "cannot start %s\n", program[0]);
    return 1;
  }
  int status = 0;
  // wait4 fills this in for the one child it reaps, so no other process's memory enters the
  // figure.
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ProcessRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Linux gives ru_maxrss in KiB: 2048 becomes 2097152 bytes.
  run.peak_bytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  return report_to_parent(*self, &run, sizeof run);
}

}  // namespace vur::bench
