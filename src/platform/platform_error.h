// A platform error: a file that cannot be read or written, or a malformed rule-file line. The main
// menu's command runner shows it in a message window and the program goes on.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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
  long line() const { return line_; }                // 1-based; 0 when not about a line
  // One more line the message shows after the cause, e.g. what became of the data.
  const std::string& note() const { return note_; }  // CP866
  void set_note(std::string note) { note_ = std::move(note); }

 private:
  std::string cause_;
  int number_;
  std::string file_;
  long line_;
  std::string note_;
};

// A platform error whose cause is memory the process could not get (a std::bad_alloc on the way):
// told apart by its type, so that the command line can end with its exit status for that.
class OutOfMemoryError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace vur
