/*
 * Passes a result from a spawned copy to its parent as raw bytes: run_self_child puts the pipe's
 * write descriptor in argv[2], self_child_of recovers it, and report_to_parent writes to it.
 */
#include "self_child.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace vur::bench {

// The pointers go into the words' own buffers, so words must outlive the result unchanged.
std::vector<char*> argument_pointers(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

void run_self_child(const char* flag, const std::vector<std::string>& args, void* result,
                    std::size_t size) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> words{"/proc/self/exe", flag, std::to_string(pipe_fds[1])};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = argument_pointers(words);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy inherits the write end, as pipe() sets no close-on-exec flag.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t child = 0;
  const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (failed) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("no child");
  }
  // With the parent's write end closed, a child that exits without reporting gives end of file
  // here instead of blocking forever.
  const bool got = ::read(pipe_fds[0], result, size) == static_cast<ssize_t>(size);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string what = flag;
    for (std::size_t i = 0; i < args.size() && i < 2; ++i) what += " " + args[i];
    throw std::runtime_error(what + " failed");
  }
}

std::optional<SelfChild> self_child_of(int argc, char** argv, const char* flag) {
  // At least one argument must follow the descriptor: {program, flag, 5, a} gives report_fd 5 and
  // args {a}.
  if (argc < 4 || std::string(argv[1]) != flag) return std::nullopt;
  return SelfChild{std::stoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc)};
}

int report_to_parent(const SelfChild& child, const void* result, std::size_t size) {
  return ::write(child.report_fd, result, size) == static_cast<ssize_t>(size) ? 0 : 1;
}

}  // namespace vur::bench
