// A platform error: a file that cannot be read or written, or a malformed rule-file line. The main
// menu's command runner shows it in a message window and the program goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace vur {

class PlatformError : public std::runtime_error {
 public:
  // cause: a CP866 text for the user. number: the error number, 0 when it has none.
  PlatformError(std::string cause, int number = 0, std::string file = {}, long line = 0)
      : std::runtime_error(cause),
        cause_(std::move(cause)),
        number_(number),
        file_(std::move(file)),
        line_(line) {}
  const std::string& cause() const { return cause_; }
  int number() const { return number_; }
  const std::string& file() const { return file_; }  // CP866
  long line() const { return line_; }                 // 1-based; 0 when not about a line

 private:
  std::string cause_;
  int number_;
  std::string file_;
  long line_;
};

}  // namespace vur
