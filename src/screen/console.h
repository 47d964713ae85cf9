// The text-window services: numbered overlapping windows on the 80x25 grid, output to the current
// window or to an output file, and keyboard input. The current window is always the front one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/programs.h"
#include "screen/screen_grid.h"
#include "screen/terminal.h"

namespace vur {

// Six CP866 frame characters: corners TL TR BL BR, horizontal, vertical.
using FrameChars = std::array<std::uint8_t, 6>;
inline constexpr FrameChars kSingleFrame = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};  // ┌┐└┘─│
inline constexpr FrameChars kDoubleFrame = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};  // ╔╗╚╝═║

struct WindowSpec {
  int number = 0;
  std::uint8_t screen_attr = 0x07;
  std::uint8_t frame_attr = 0;  // 0: no frame
  std::string title;            // CP866, centred in the top frame line
  int row = 0;
  int col = 0;
  int height = 1;  // outer size, frame included
  int width = 1;
  FrameChars frame = kSingleFrame;
};

struct WindowGeometry {
  int number;
  std::uint8_t screen_attr;
  std::uint8_t frame_attr;
  std::string title;
  int row, col, height, width;  // outer
  int text_row, text_col;       // first text row and column on the screen
  int text_rows, text_cols;     // size of the text area
};

class Console : public TerminalLender {
 public:
  explicit Console(Terminal& terminal);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Pre: the window fits the 80x25 screen (std::logic_error otherwise). New window on top,
  // cleared and current.
  void make_window(const WindowSpec& shape);
  // The front-most window with that number to the front, current. std::logic_error if none.
  void select_window(int number);
  bool has_window(int number) const;
  int window_count() const { return static_cast<int>(windows_.size()); }
  // Serial identities of the open windows, back to front; unique for the console's life.
  std::vector<long> window_ids() const;
  // Removes every window not in keep (after an error ended a command half-way); the front window
  // left is current.
  void remove_windows_except(const std::vector<long>& keep);
  int current_window() const;
  WindowGeometry window_geometry() const;
  void clear_window();
  // The current window goes; what lay beneath shows again; the next window in z-order is current.
  void remove_window();

  // Writes at the cursor of the current window (or into the output file while one is open).
  // TAB advances to the next multiple of 8 columns, '\n' is a new line; text past the right
  // edge is not shown.
  void write(std::string_view text);
  void write(char c);
  void write(long long n);
  void write(int n) { write(static_cast<long long>(n)); }
  void write_real(double value);
  // Next line; at the bottom of the window its text scrolls up by one line. CR LF in a file.
  void new_line();
  // write(text), then new_line().
  void write_line(std::string_view text) {
    write(text);
    new_line();
  }

  void write_field(int row, int col, int length, std::string_view text);
  void set_field_attribute(int row, int col, int length, std::uint8_t attr);
  void set_cursor(int row, int col);
  std::pair<int, int> get_cursor() const;

  // A line typed with echo at the cursor: the echo wraps at the right edge, Backspace erases,
  // ENTER ends it and moves to the next line. Other keys are ignored.
  std::string read_line();
  // read_line that ESC leaves: none then, and the cursor on the next line as after ENTER.
  std::optional<std::string> read_line_or_esc();
  // read_line as a number (see parse_typed_number); none on other text.
  std::optional<double> read_real();
  // One key byte without echo: a character code, or 0 and then the scan code.
  std::uint8_t read_key_byte();
  // A key byte when one is waiting, none otherwise; never blocks and shows nothing.
  std::optional<std::uint8_t> poll_key_byte() { return terminal_.poll_key_byte(); }
  // Ends the run (the terminal's exception) when the terminal is gone or a stop was asked for.
  void check_closed() { terminal_.check_closed(); }

  // Output goes to the file (created or replaced; a symbolic link is not followed) until closed.
  // Throws PlatformError when the file cannot be created or written.
  void open_output_file(const std::string& cp866_name);
  // The same for a file that must not be there yet: anything of that name already there (a
  // file, a symbolic link, a directory) is left as it was and PlatformError says so.
  void create_output_file(const std::string& cp866_name);
  void close_output_file();
  bool output_redirected() const;

  // The composed screen as it stands now.
  const ScreenGrid& grid();
  // Shows the composed screen on the terminal (done before every key read).
  void refresh();
  Terminal& terminal() { return terminal_; }
  // The terminal goes to a program run in the foreground and comes back redrawn.
  void lend_terminal() override;
  void take_terminal_back() override;

 private:
  struct Window;
  struct OutputFile;
  Window& current();
  const Window& current() const;
  void put_char(Window& w, std::uint8_t ch);
  // None when esc_leaves and ESC was pressed.
  std::optional<std::string> read_typed_line(bool esc_leaves);
  void compose();
  void redirect_output(const std::string& cp866_name, int open_flags);

  Terminal& terminal_;
  std::vector<std::unique_ptr<Window>> windows_;  // back to front; the last one is current
  std::unique_ptr<OutputFile> output_;
  ScreenGrid grid_{};
  bool dirty_ = true;
  long next_id_ = 1;
};

}  // namespace vur
