// A program in a real terminal: a detached tmux session on a private server, keys sent with
// send-keys, the screen read with capture-pane. Every wait polls the screen until a condition
// holds or a generous deadline passes, so a slow machine makes a test slower, not flaky.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vur::e2e {

using Rows = std::vector<std::string>;

inline constexpr std::chrono::milliseconds kDeadline{20000};

// One screen cell as capture-pane -e shows it. Colours are terminal colour numbers (0-7 normal,
// 8-15 bright, up to 255), -1 for the terminal's default.
struct StyledCell {
  std::string ch;  // UTF-8
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};
using StyledRows = std::vector<std::vector<StyledCell>>;

// A program's exit, as a shell reports it: the exit status, or 128 + the signal that ended it.
struct PaneExit {
  int status = -1;
};

// Splits capture-pane -e output into cells, keeping the colour state across lines as tmux does.
StyledRows parse_styled_capture(const std::string& capture, int width);
// UTF-8 text cut or padded with blanks to width characters.
std::string pad_row(const std::string& utf8, int width = 80);

// Polls until done() holds; false when the deadline passes first.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline);

class TmuxSession {
 public:
  struct Options {
    int width = 80;
    int height = 25;
    std::string term = "tmux-256color";
    // LANG and LC_ALL of the program; empty leaves the locale unset.
    std::string lang = "C.UTF-8";
  };

  // True when a tmux server can be started here.
  static bool available();

  // Starts the program (no shell in between) with a clean environment: TERM and the locale from
  // the options, HOME and the current directory set to a fresh temporary directory.
  explicit TmuxSession(const std::vector<std::string>& program, Options options);
  explicit TmuxSession(const std::vector<std::string>& program) : TmuxSession(program, Options{}) {}
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The program's current and home directory.
  const std::filesystem::path& dir() const { return work_dir_; }

  // Keys by their tmux names ("Down", "Escape", "C-Left", "F10").
  void send_keys(const std::vector<std::string>& names);
  // Text typed as it stands (UTF-8).
  void send_text(const std::string& utf8);
  void resize(int width, int height);
  // Closes the terminal under the program, as closing a terminal window does: the tmux server
  // ends and the program gets SIGHUP. Only dir() is of use afterwards.
  void close_terminal();

  Rows rows();  // the screen now, each row padded to the pane width
  StyledRows styled_rows();
  std::string dump();  // the screen with row numbers, for failure messages
  // A tmux format of the pane, e.g. "#{cursor_y}".
  std::string format(const std::string& fmt);
  int width() const { return width_; }

  bool wait_for(const std::function<bool(const Rows&)>& done,
                std::chrono::milliseconds deadline = kDeadline);
  bool wait_for_text(const std::string& utf8, std::chrono::milliseconds deadline = kDeadline);
  // The row equals the text padded to the pane width.
  bool wait_for_row(int row, const std::string& utf8,
                    std::chrono::milliseconds deadline = kDeadline);
  // Until the screen has not changed for the quiet time (a screen whose text is not known
  // beforehand). False when it is still changing at the deadline.
  bool wait_until_stable(std::chrono::milliseconds quiet = std::chrono::milliseconds{300},
                         std::chrono::milliseconds deadline = kDeadline);
  // Until a format of the pane has the value.
  bool wait_for_format(const std::string& fmt, const std::string& value,
                       std::chrono::milliseconds deadline = kDeadline);
  // Until the program has ended; none if it still runs at the deadline.
  std::optional<PaneExit> wait_for_exit(std::chrono::milliseconds deadline = kDeadline);
  // The process id of the program (once it has started).
  int program_pid();

 private:
  std::string tmux(const std::vector<std::string>& args);

  std::filesystem::path root_dir_;
  std::filesystem::path work_dir_;
  std::filesystem::path socket_;
  std::filesystem::path status_file_;
  int width_;
};

}  // namespace vur::e2e
