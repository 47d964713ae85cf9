/*
 * Runs a modal editing loop over text held as a vector of lines, from splitting the text on entry
 * to joining it again on exit. Each pass draws the pane, reads one key and sends it to leaving,
 * saving, the insert toggle, cursor movement or an edit. The pane owns the cursor position, while
 * the lines are changed here, so an edit alters the lines first and then hands the pane the new
 * place. The changed flag decides whether leaving asks a question and whether a closing terminal
 * triggers a rescue.
 */
#include "screen/editor.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <vector>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/new_file.h"
#include "platform/platform_error.h"
#include "platform/text_file_save.h"
#include "screen/editor_dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_closed.h"
#include "screen/text_columns.h"
#include "screen/text_lines.h"
#include "screen/text_pane.h"

namespace vur {

namespace {

class Editor {
 public:
  Editor(Console& console, const std::string& text, const std::string& file_name)
      : console_(console), lines_(split_lines(text)), pane_(console, lines_), name_(file_name) {
    // An empty TextPlace is passed as the starting place.
    pane_.open_at({});
  }

  std::string run() {
    try {
      return edit_until_left();
    } catch (TerminalClosed& closed) {
      // The exception is caught by reference, so the note added by the rescue travels on with the
      // rethrown object. Unchanged text is not written anywhere.
      if (changed_) rescue_text(closed);
      throw;
    }
  }

 private:
  std::string edit_until_left() {
    for (;;) {
      pane_.draw(note_.empty() ? hint() : note_, status());
      // A note lasts for one draw: it is cleared before the key is read, so the next pass shows
      // the hint again.
      note_.clear();
      const Key key = read_key(console_);
      if (key.is(KeyKind::esc) || key.is_fkey(10)) {
        // A refused or failed save makes may_leave return false, and the loop simply goes on with
        // the text intact.
        if (may_leave()) return join_lines(lines_);
      } else if (key.is_fkey(2)) {
        save();
      } else if (key.is(KeyKind::ins)) {
        // Keys the pane does not take as movement fall through to edit, so the order of these
        // branches matters.
        insert_ = !insert_;
      } else if (!pane_.move(key)) {
        edit(key);
      }
    }
  }

  // The program is being stopped with the text changed: it goes beside its file as NAME.save
  // (or NAME-1.save, ...), never over an existing file.
  void rescue_text(TerminalClosed& closed) const {
    // Both handlers stay inside this function so that a failed rescue is recorded in the exception
    // and does not replace TerminalClosed.
    try {
      const std::filesystem::path file =
          existing_fs_path(name_.empty() ? "vurshell-text"_cp : name_);
      closed.note_text_rescued(write_new_file(file, ".save", join_lines(lines_)));
    } catch (const PlatformError& error) {
      closed.note_text_lost(cp866::to_utf8(error.file() + ": " + error.cause()));
    } catch (const std::exception& error) {
      closed.note_text_lost(error.what());
    }
  }

  std::string hint() const {
    return " F2 запись  Ins: "_cp + (insert_ ? "вставка"_cp : "замена"_cp) + "  F10, ESC выход"_cp;
  }
  std::string status() const { return (changed_ ? "* " : "") + pane_.position_text(); }

  void edit(const Key& key) {
    switch (key.kind) {
      case KeyKind::chr:
        // Control codes also arrive as chr keys; those below 0x20 are kept out of the text.
        if (key.ch >= 0x20) type(key.ch);
        break;
      case KeyKind::tab:
        type_tab();
        break;
      case KeyKind::cr:
        split_line();
        break;
      case KeyKind::bdel:
        backspace();
        break;
      case KeyKind::del:
        delete_at_cursor();
        break;
      default:
        break;  // Ctrl-C and the other keys do nothing here
    }
  }

  std::string& cursor_line() { return lines_[pane_.cursor().line]; }

  // Every edit ends here, after the lines are already changed, because the place given must exist
  // in the new text.
  void changed_to(TextPlace place) {
    changed_ = true;
    pane_.put_cursor(place);
  }

  void type(std::uint8_t ch) {
    const TextPlace at = pane_.cursor();
    std::string& line = cursor_line();
    // At the end of a line there is nothing to overwrite, so replace mode inserts there too.
    if (insert_ || at.byte == line.size())
      line.insert(at.byte, 1, static_cast<char>(ch));
    else
      line[at.byte] = static_cast<char>(ch);
    changed_to({at.line, at.byte + 1});
  }

  void type_tab() {
    const std::size_t column = pane_.cursor_column();
    // Blanks up to the next tab stop: with a width of 8, column 5 gives 3 and column 8 gives a
    // full 8. They go through type, so in replace mode they overwrite characters.
    const std::size_t blanks = (column / kTabWidth + 1) * kTabWidth - column;
    for (std::size_t i = 0; i < blanks; ++i) type(' ');
  }

  void split_line() {
    const TextPlace at = pane_.cursor();
    // The tail is copied before it is cut off. At byte 0 the whole text moves down and an empty
    // line stays behind.
    std::string rest = cursor_line().substr(at.byte);
    cursor_line().erase(at.byte);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at.line) + 1, std::move(rest));
    changed_to({at.line + 1, 0});
  }

  // Appends line + 1 to line.
  void join_with_next(std::size_t line) {
    // Needs line + 1 to exist; both callers check this, so joining never removes the last
    // remaining line.
    lines_[line] += lines_[line + 1];
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line) + 1);
  }

  void backspace() {
    const TextPlace at = pane_.cursor();
    if (at.byte > 0) {
      cursor_line().erase(at.byte - 1, 1);
      changed_to({at.line, at.byte - 1});
    } else if (at.line > 0) {
      // The old length is taken before the join, since it marks the seam: "abc" and "de" become
      // "abcde" with the cursor at byte 3.
      const std::size_t join_at = lines_[at.line - 1].size();
      join_with_next(at.line - 1);
      changed_to({at.line - 1, join_at});
    }
  }

  void delete_at_cursor() {
    const TextPlace at = pane_.cursor();
    if (at.byte < cursor_line().size()) {
      cursor_line().erase(at.byte, 1);
      // The cursor stays put, as the following text moves up to it. At the very end of the text
      // neither branch runs and the text is not marked changed.
      changed_to(at);
    } else if (at.line + 1 < lines_.size()) {
      join_with_next(at.line);
      changed_to(at);
    }
  }

  // True when the text was written.
  bool save() {
    const auto name = ask_file_name(console_, name_);
    if (!name) return false;
    TextEncoding written;
    try {
      written = save_text_in_its_encoding(*name, join_lines(lines_));
    } catch (const PlatformError& error) {
      show_editor_message(console_, {"Файл: "_cp + *name, error.cause()});
      return false;
    }
    // The name and the changed flag move on after a successful write, so a failure leaves the text
    // marked unsaved under its earlier name.
    name_ = *name;
    changed_ = false;
    note_ = " Записан файл "_cp + *name;
    if (written != TextEncoding::cp866) note_ += " (UTF-8)";
    return true;
  }

  bool may_leave() {
    if (!changed_) return true;
    switch (ask_save_changes(console_)) {
      case SaveChoice::save:
        return save();
      case SaveChoice::discard:
        return true;
      case SaveChoice::keep_editing:
        return false;
    }
    return false;
  }

  Console& console_;
  // Must stay declared before pane_, which is constructed from it.
  std::vector<std::string> lines_;
  TextPane pane_;
  std::string name_;
  bool insert_ = true;
  bool changed_ = false;
  std::string note_;  // shown in place of the hint until the next key
};

}  // namespace

std::string edit_text(Console& console, const std::string& text, const std::string& file_name) {
  return Editor(console, text, file_name).run();
}

}  // namespace vur
