/*
 * Sets SIGXFSZ to ignored for the whole process, keeping no previous handler.
 */
#include "platform/file_size_signal.h"

#include <csignal>

namespace vur {

void ignore_file_size_signal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace vur
