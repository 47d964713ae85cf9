// With the file-size signal ignored, a write past the limit fails and the process goes on.
#include "platform/file_size_signal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/system_services.h"
#include "support/child_process.h"
#include "support/files.h"

namespace vur {
namespace {

TEST(FileSizeSignal, AWritePastTheLimitFailsWithEfbigAndTheProcessGoesOn) {
  test::TempDir dir;
  const int status = test::in_child([] {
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

}  // namespace
}  // namespace vur
