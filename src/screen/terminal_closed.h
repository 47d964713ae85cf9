// The run ends because the terminal went away or the program was told to stop.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace vur {

// Thrown by the key reading after SIGHUP, SIGTERM or SIGINT, or when the terminal's input is
// gone. Deliberately not a PlatformError, so that no command catches it and the program ends
// through main. Code that holds unsaved work on the way out (the editor) rescues it and notes
// here where it went, for main to say on stderr.
class TerminalClosed : public std::runtime_error {
 public:
  explicit TerminalClosed(int signal_number)
      : std::runtime_error("the terminal was closed"), signal_number_(signal_number) {}
  // SIGHUP, SIGTERM or SIGINT; 0 when the input ended without a signal or the user left.
  int signal_number() const { return signal_number_; }

  // The user ended the program where the terminal could not show the screen (ESC at the notice
  // of a terminal too small for it), after saying to go on without saving where rules were
  // unsaved: a normal end, with nothing of the rules to keep.
  static TerminalClosed left_by_user() {
    TerminalClosed left(0);
    left.left_by_user_ = true;
    return left;
  }
  bool is_left_by_user() const { return left_by_user_; }

  // The editor's text that was not saved: the file it was written to, or why it could not be
  // (UTF-8).
  void note_text_rescued(std::filesystem::path file) { text_rescued_ = std::move(file); }
  void note_text_lost(std::string why) { text_lost_ = std::move(why); }
  const std::optional<std::filesystem::path>& text_rescued() const { return text_rescued_; }
  const std::string& text_lost() const { return text_lost_; }

 private:
  int signal_number_;
  bool left_by_user_ = false;
  std::optional<std::filesystem::path> text_rescued_;
  std::string text_lost_;
};

}  // namespace vur
