/*
 * Runs a program in a detached tmux server of its own and lets a test type keys, read the screen
 * and learn the exit status. The constructor lays out a temporary directory, writes a
 * configuration and a script there and starts the session; the script runs the program and then
 * records its status in a file, which wait_for_exit reads. Screen and key methods go through
 * tmux(), which starts one tmux process per call and throws when it fails. Keys are sent without
 * waiting for the program to react, so a test follows them with one of the polling waits. After
 * close_terminal the server is gone and further tmux calls throw.
 */
#include "tmux_session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "run_command.h"

namespace vur::e2e {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{25};

// Single quotes stop every expansion; a quote inside closes the string, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'. An empty word becomes '' and still counts as an argument.
std::string shell_quote(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One element per code point, its length taken from the lead byte: 0xD0 >> 5 is 6, so two bytes. A
// stray continuation byte stands alone, and joining the elements gives the input back. An index
// equals a screen column only while each character is one cell wide.
std::vector<std::string> utf8_chars(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80         ? 1
                      : (b >> 5) == 6  ? 2
                      : (b >> 4) == 14 ? 3
                      : (b >> 3) == 30 ? 4
                                       : 1;
    len = std::min(len, s.size() - i);
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

// Blank lines are kept, so an index is a screen row; the final newline adds no extra row.
Rows split_lines(const std::string& text) {
  Rows rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// One SGR sequence's parameters applied to the current style.
void apply_sgr(const std::vector<int>& params, StyledCell& style) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      // The reset clears ch as well, which does no harm because the parser sets it for each cell.
      style = StyledCell{};
    } else if (p == 1) {
      style.bold = true;
    } else if (p == 22) {
      style.bold = false;
    } else if (p == 7) {
      style.reverse = true;
    } else if (p == 27) {
      style.reverse = false;
    } else if (p >= 30 && p <= 37) {
      style.fg = p - 30;
    } else if (p >= 40 && p <= 47) {
      style.bg = p - 40;
    } else if (p >= 90 && p <= 97) {
      // Bright colours follow the eight normal ones: 94 gives 12.
      style.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      style.bg = p - 100 + 8;
    } else if (p == 39) {
      style.fg = -1;
    } else if (p == 49) {
      // An indexed colour takes three parameters: 38;5;1 sets fg to 1. Without the skip below, the
      // 1 would be read again as bold.
      style.bg = -1;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? style.fg : style.bg) = params[i + 2];
      i += 2;
    }
  }
}

}  // namespace

StyledRows parse_styled_capture(const std::string& capture, int width) {
  StyledRows rows;
  // Declared outside the loop because a style stays in force across line ends until a sequence
  // changes it.
  StyledCell style;
  for (const std::string& line : split_lines(capture)) {
    std::vector<StyledCell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < line.size() && !std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
        // Other control sequences are skipped without touching the style.
        if (end < line.size() && line[end] == 'm') {
          std::vector<int> params;
          std::istringstream in(line.substr(i + 2, end - i - 2));
          for (std::string p; std::getline(in, p, ';');)
            params.push_back(p.empty() ? 0 : std::stoi(p));
          // A sequence without parameters means reset, the same as 0.
          if (params.empty()) params.push_back(0);
          apply_sgr(params, style);
        }
        // For an unfinished sequence this passes the end of the line and the loop stops.
        i = end + 1;
        continue;
      }
      // Four bytes hold the longest UTF-8 character; they may cut a later one short, but only the
      // first is used.
      const auto chars = utf8_chars(line.substr(i, 4));
      StyledCell cell = style;
      cell.ch = chars.front();
      row.push_back(cell);
      i += cell.ch.size();
    }
    StyledCell blank = style;
    blank.ch = " ";
    // Pads a short row in the style in force at its end and cuts a long one, so callers can index
    // every column below width.
    row.resize(static_cast<std::size_t>(width), blank);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Counts characters, not bytes: "выход:ESC" is 14 bytes but 9 characters, so it gets 71 blanks at
// width 80. Longer text is cut.
std::string pad_row(const std::string& utf8, int width) {
  auto chars = utf8_chars(utf8);
  chars.resize(static_cast<std::size_t>(width), " ");
  std::string out;
  for (const auto& c : chars) out += c;
  return out;
}

// The condition is tested before the deadline, so a deadline of zero still makes exactly one
// check. A slow check can overrun the deadline, and an exception from it reaches the caller.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::available() {
  return run_command({"tmux", "-V"}).status == 0;
}

TmuxSession::TmuxSession(const std::vector<std::string>& program, Options options)
    : width_(options.width) {
  std::string pattern = (fs::temp_directory_path() / "vur-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  root_dir_ = pattern;
  work_dir_ = root_dir_ / "work";
  fs::create_directory(work_dir_);
  socket_ = root_dir_ / "tmux.sock";
  status_file_ = root_dir_ / "exit-status";

  // The pane stays after the program ends, so that its last screen can be read.
  const fs::path config = root_dir_ / "tmux.conf";
  // The empty format keeps tmux's own notice about the dead pane out of the captured screen.
  write_file(config,
             "set -g remain-on-exit on\nset -g remain-on-exit-format \"\"\n"
             "set -g status off\nset -g default-terminal " +
                 options.term + "\n");

  // The pane runs a script: tmux joins a command's words into one shell line, and a shell
  // records the exit status, which tmux itself may miss when the output ends first.
  std::string command = "env -i " + shell_quote("TERM=" + options.term) + " " +
                        shell_quote("HOME=" + work_dir_.string());
  // env -i starts from an empty environment, so the program sees only the variables listed here.
  if (const char* path = std::getenv("PATH"))
    command += " " + shell_quote(std::string("PATH=") + path);
  // With an empty lang both variables stay unset. LC_ALL overrides the other locale settings.
  if (!options.lang.empty())
    command +=
        " " + shell_quote("LANG=" + options.lang) + " " + shell_quote("LC_ALL=" + options.lang);
  // Quoting keeps each argument whole and literal: a "$0" meant for an inner sh is not expanded by
  // this script.
  for (const auto& word : program) command += " " + shell_quote(word);
  const fs::path script = root_dir_ / "run.sh";
  // The status must be read directly after the program's line. A program killed by SIGTERM is
  // recorded as 143, that is 128 + 15.
  write_file(script, command + "\necho $? > " + shell_quote(status_file_.string()) + "\n");

  const auto result =
      run_command({"tmux", "-S", socket_.string(), "-f", config.string(), "new-session", "-d", "-s",
                   "e2e", "-x", std::to_string(options.width), "-y", std::to_string(options.height),
                   "-c", work_dir_.string(), "/bin/sh " + shell_quote(script.string())});
  if (result.status != 0) throw std::runtime_error("tmux new-session failed: " + result.output);
}

TmuxSession::~TmuxSession() {
  // The result is ignored because close_terminal may already have ended the server.
  run_command({"tmux", "-S", socket_.string(), "kill-server"});
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  fs::remove_all(root_dir_, ec);
}

// args must not be empty: its first word names the command in the error.
std::string TmuxSession::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"tmux", "-S", socket_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto result = run_command(argv);
  if (result.status != 0)
    throw std::runtime_error("tmux " + args.front() + " failed: " + result.output);
  return result.output;
}

// tmux looks each word up as a key name, so "Enter" presses the key.
void TmuxSession::send_keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void TmuxSession::send_text(const std::string& utf8) {
  // With -l the text is typed literally, "Enter" as five letters; -- allows it to begin with a
  // dash.
  tmux({"send-keys", "-t", "e2e", "-l", "--", utf8});
}

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(width), "-y", std::to_string(height)});
  // Changed only once tmux has accepted the size, since later captures are padded or cut to this
  // width.
  width_ = width;
}

void TmuxSession::close_terminal() {
  tmux({"kill-server"});
}

Rows TmuxSession::rows() {
  // -N keeps trailing blanks; together with the padding it makes rows comparable with pad_row
  // results by plain equality.
  Rows rows = split_lines(tmux({"capture-pane", "-p", "-N", "-t", "e2e"}));
  for (auto& row : rows) row = pad_row(row, width_);
  return rows;
}

StyledRows TmuxSession::styled_rows() {
  return parse_styled_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"}), width_);
}

// Takes a fresh capture, so after a failed wait it may show a later screen than the one last
// tested. The bars make trailing blanks visible.
std::string TmuxSession::dump() {
  std::ostringstream out;
  const Rows screen = rows();
  for (std::size_t r = 0; r < screen.size(); ++r)
    out << (r < 10 ? " " : "") << r << "|" << screen[r] << "|\n";
  return out.str();
}

std::string TmuxSession::format(const std::string& fmt) {
  std::string out = tmux({"display-message", "-p", "-t", "e2e", fmt});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool TmuxSession::wait_for(const std::function<bool(const Rows&)>& done,
                           std::chrono::milliseconds deadline) {
  return poll_until([&] { return done(rows()); }, deadline);
}

// The text must lie within one row; text wrapped onto the next row is not found.
bool TmuxSession::wait_for_text(const std::string& utf8, std::chrono::milliseconds deadline) {
  return wait_for(
      [&](const Rows& screen) {
        for (const auto& row : screen)
          if (row.find(utf8) != std::string::npos) return true;
        return false;
      },
      deadline);
}

// Compares the whole row, padding included. A row below the screen counts as not matching yet; row
// must not be negative.
bool TmuxSession::wait_for_row(int row, const std::string& utf8,
                               std::chrono::milliseconds deadline) {
  const std::string expected = pad_row(utf8, width_);
  return wait_for(
      [&](const Rows& screen) {
        return row < static_cast<int>(screen.size()) && screen[row] == expected;
      },
      deadline);
}

// The quiet time runs from the first capture and restarts at each difference. A change undone
// between two captures goes unnoticed.
bool TmuxSession::wait_until_stable(std::chrono::milliseconds quiet,
                                    std::chrono::milliseconds deadline) {
  Rows last = rows();
  auto unchanged_since = Clock::now();
  return poll_until(
      [&] {
        Rows now = rows();
        if (now != last) {
          last = std::move(now);
          unchanged_since = Clock::now();
        }
        return Clock::now() - unchanged_since >= quiet;
      },
      deadline);
}

bool TmuxSession::wait_for_format(const std::string& fmt, const std::string& value,
                                  std::chrono::milliseconds deadline) {
  return poll_until([&] { return format(fmt) == value; }, deadline);
}

std::optional<PaneExit> TmuxSession::wait_for_exit(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    // The shell around the program writes the status once the program has ended.
    std::ifstream in(status_file_);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string status = text.str();
    // The shell creates the file before echo fills it, so an empty or partial text must not be
    // parsed. The closing newline shows that the number is complete: "143\n" gives 143.
    if (status.size() > 1 && status.back() == '\n') {  // written whole
      PaneExit exit;
      exit.status = std::stoi(status);
      return exit;
    }
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Finds the program by its parent, the pane's shell. env replaces itself with the program under
// the same pid, so the number is right even if read before that happens.
int TmuxSession::program_pid() {
  const std::string shell_pid = format("#{pane_pid}");
  const auto end = Clock::now() + kDeadline;
  for (;;) {
    // The program is the one child of the shell in the pane.
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string text;
      std::getline(stat, text);
      // pid (comm) state ppid ...: the command name may hold blanks, so read after the last ')'.
      const auto close = text.rfind(')');
      // A process that ended since the directory was listed leaves the text empty and is passed
      // over here.
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 1));
      std::string state, ppid;
      // From "42 (a b) S 17 ..." this reads S and then 17, the parent's pid.
      rest >> state >> ppid;
      if (ppid == shell_pid) return std::stoi(name);
    }
    if (Clock::now() >= end) throw std::runtime_error("the program in the pane did not start");
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace vur::e2e
