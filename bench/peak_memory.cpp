#include "peak_memory.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace vur::bench {

namespace {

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

}  // namespace

std::size_t peak_growth_bytes(const std::function<void()>& op) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("no pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("no fork");
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::size_t growth = 0;
    try {
      ::malloc_trim(0);
      const std::size_t before = status_bytes("VmRSS:");
      reset_high_water_mark();
      op();
      const std::size_t peak = status_bytes("VmHWM:");
      growth = peak > before ? peak - before : 0;
    } catch (...) {
      ::_exit(1);
    }
    const bool sent = ::write(pipe_fds[1], &growth, sizeof growth) == sizeof growth;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::size_t growth = 0;
  const bool got = ::read(pipe_fds[0], &growth, sizeof growth) == sizeof growth;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the measuring child failed");
  return growth;
}

}  // namespace vur::bench
