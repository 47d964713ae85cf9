// The terminal of the tests: key bytes come from a script; what is shown is kept for reading.
// Reading past the end of the script throws ScriptExhausted, so a test never blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal.h"
#include "screen/terminal_closed.h"

namespace vur {

class ScriptExhausted : public std::logic_error {
 public:
  ScriptExhausted()
      : std::logic_error("the key script is exhausted: the program wants more keys") {}
};

namespace keys {
inline std::string scan(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kTab = "\t";
inline const std::string kBackspace = "\b";
inline const std::string kCtrlC = "\x03";
inline const std::string kUp = scan(72);
inline const std::string kDown = scan(80);
inline const std::string kLeft = scan(75);
inline const std::string kRight = scan(77);
inline const std::string kPgUp = scan(73);
inline const std::string kPgDn = scan(81);
inline const std::string kHome = scan(71);
inline const std::string kEnd = scan(79);
inline const std::string kIns = scan(82);
inline const std::string kDel = scan(83);
inline const std::string kCtrlHome = scan(119);
inline const std::string kCtrlEnd = scan(117);
inline std::string f(int n) {
  return scan(58 + n);
}  // F1..F10
}  // namespace keys

class ScriptedTerminal : public Terminal {
 public:
  // Appends raw key bytes (CP866 characters, or 0 and a scan code).
  void push(std::string_view bytes) {
    for (char c : bytes) script_.push_back(static_cast<std::uint8_t>(c));
  }
  // Appends a UTF-8 text typed as CP866 characters.
  void type(std::string_view utf8);
  // type(text) followed by ENTER.
  void type_line(std::string_view utf8) {
    type(utf8);
    push(keys::kEnter);
  }

  void present(const ScreenGrid& grid, CursorPos cursor) override {
    shown_ = grid;
    cursor_ = cursor;
    ++presents_;
    if (record_frames_) frames_.push_back(grid);
  }
  // Keeps every presented grid (the screen as it was before each key read), for tests that
  // look at a screen the program has already left.
  void record_frames(bool on) { record_frames_ = on; }
  const std::vector<ScreenGrid>& frames() const { return frames_; }
  // Once the keys pushed so far are read, the next read ends the run as that signal does.
  void close_after_keys(int signal_number) { closing_signal_ = signal_number; }
  std::uint8_t read_key_byte() override {
    if (script_.empty() && closing_signal_ != 0) throw TerminalClosed(closing_signal_);
    if (script_.empty()) throw ScriptExhausted();
    std::uint8_t b = script_.front();
    script_.pop_front();
    return b;
  }
  // Keys typed while the program is busy: only a non-blocking poll sees them, so a script of
  // answers is never taken by a poll that happens to come first.
  void push_while_busy(std::string_view bytes) {
    for (char c : bytes) busy_script_.push_back(static_cast<std::uint8_t>(c));
  }
  std::optional<std::uint8_t> poll_key_byte() override {
    ++polls_;
    if (busy_script_.empty()) return std::nullopt;
    std::uint8_t b = busy_script_.front();
    busy_script_.pop_front();
    return b;
  }
  void check_closed() override {}
  void suspend() override { ++suspends_; }
  void resume() override { ++resumes_; }

  const ScreenGrid& shown() const { return shown_; }
  CursorPos cursor() const { return cursor_; }
  std::size_t keys_left() const { return script_.size(); }
  int presents() const { return presents_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  int polls() const { return polls_; }
  std::size_t busy_keys_left() const { return busy_script_.size(); }

 private:
  std::deque<std::uint8_t> script_;
  std::deque<std::uint8_t> busy_script_;
  ScreenGrid shown_{};
  CursorPos cursor_{};
  int presents_ = 0;
  int suspends_ = 0;
  int resumes_ = 0;
  int polls_ = 0;
  bool record_frames_ = false;
  int closing_signal_ = 0;
  std::vector<ScreenGrid> frames_;
};

}  // namespace vur
