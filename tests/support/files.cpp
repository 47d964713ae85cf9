/*
 * Converts and builds test texts, reads fixtures as raw bytes, and holds two guards that change
 * process-wide state in the constructor and restore it in the destructor. Guards that overlap
 * should therefore end in reverse order.
 */
#include "support/files.h"

#include <stdlib.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/cp866.h"

namespace vur::test {

std::string cp(const std::string& utf8) {
  return cp866::from_utf8(utf8);
}

std::string repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

std::string fixture_bytes(const std::string& relative_path) {
  std::ifstream in(std::string(VUR_TEST_FIXTURE_DIR) + "/" + relative_path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vurtest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside tmpl itself, so path_ can be taken only afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Leaves the directory before deleting it; the error_code overloads keep a filesystem error from
  // throwing out of the destructor.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // With SIGXFSZ ignored, an oversized write returns EFBIG instead of killing the process.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &old_);
  // Only the soft limit is lowered, so the destructor can raise it again without privileges.
  rlimit limited = old_;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, old_handler_);
}

}  // namespace vur::test
