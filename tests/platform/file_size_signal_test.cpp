// With the file-size signal ignored, a write past the limit fails and the process goes on; a
// program it starts gets the default back.
#include "platform/file_size_signal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/system_services.h"
#include "support/files.h"

namespace vur {
namespace {

// Runs body in a child process with the default handling of SIGXFSZ; the child's exit status,
// or 128 + the signal that ended it.
template <typename Body>
int in_child(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(FileSizeSignal, AWritePastTheLimitFailsWithEfbigAndTheProcessGoesOn) {
  test::TempDir dir;
  const int status = in_child([] {
    ignore_file_size_signal();
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open("big", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool failed = !write_fully(fd, std::string(200, 'x'));
    return failed && errno == EFBIG ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "128 + " << SIGXFSZ << " is the signal's death";
}

TEST(FileSizeSignal, AProgramStartedFromHereHasTheDefaultHandling) {
  const int status = in_child([] {
    ignore_file_size_signal();
    // The mask of ignored signals, in hexadecimal; SIGXFSZ is its bit SIGXFSZ - 1.
    const ProgramRun run = run_program_captured({"grep", "^SigIgn:", "/proc/self/status"});
    if (!run.started || run.output.size() < 9) return 2;
    const unsigned long long ignored =
        std::stoull(run.output.substr(run.output.find(':') + 1), nullptr, 16);
    return (ignored >> (SIGXFSZ - 1)) & 1 ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vur
