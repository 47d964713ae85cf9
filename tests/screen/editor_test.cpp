#include "screen/editor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/text_file_save.h"
#include "screen/text_pane.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;
using test::cp;
using test::pad;
using test::Rig;

// The rule editor's window: 23x76 at row 1, column 2 with a double frame, so the text area is
// 21x74 at screen row 2, column 3: 20 rows of text and the key hint on screen row 22.
constexpr int kTop = 2;
constexpr int kLeft = 3;
constexpr int kHintRow = 22;

void open_editor_window(Rig& rig) {
  rig.console.make_window(
      WindowSpec{32, 0x70, 0x74, "Редактирование правил"_cp, 1, 2, 23, 76, kDoubleFrame});
}

// A screen row of the editor window with that text (UTF-8) inside the frame.
std::string framed(const std::string& inner) {
  return pad("  ║" + pad(inner, 74) + "║");
}

std::string hint_row(const std::string& hint, const std::string& status) {
  const int status_width = static_cast<int>(cp(status).size());
  return framed(pad(hint, 74 - status_width) + status);
}

const std::string kInsertHint = " F2 запись  Ins: вставка  F10, ESC выход";
const std::string kOverwriteHint = " F2 запись  Ins: замена  F10, ESC выход";

// Edits the text (CP866) with the keys, then leaves with F10, declining to save if asked.
std::string edit(const std::string& text, const std::string& keys) {
  Rig rig;
  open_editor_window(rig);
  rig.terminal.push(keys + keys::f(10) + "n");
  return edit_text(rig.console, text, "a.rul");
}

// The first presented screen whose row is that text, or null.
const ScreenGrid* frame_with(const std::vector<ScreenGrid>& frames, int row,
                             const std::string& text) {
  for (const auto& frame : frames)
    if (test::row_text(frame, row) == text) return &frame;
  return nullptr;
}

std::string keys_times(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

struct EditCase {
  const char* name;
  std::string text;  // UTF-8
  std::string keys;
  std::string result;  // UTF-8
};

TEST(Editor, EditingKeysChangeTheText) {
  using namespace keys;
  const std::vector<EditCase> cases = {
      {"typing inserts at the cursor", "abcdef", kRight + kRight + "XY", "abXYcdef"},
      {"Ins: typing overwrites", "abcdef", kIns + "XY", "XYcdef"},
      {"overwriting at the line end appends", "abcdef", kIns + kEnd + "XY", "abcdefXY"},
      {"Ins twice inserts again", "abcdef", kIns + kIns + "X", "Xabcdef"},
      {"Cyrillic letters are typed as CP866", "", cp("жук"), "жук"},
      {"Backspace deletes before the cursor", "abcdef", kEnd + kBackspace, "abcde"},
      {"Backspace at a line start joins with the line above", "ab\r\ncd", kDown + kBackspace + "X",
       "abXcd"},
      {"Backspace at the text start does nothing", "ab", kBackspace, "ab"},
      {"ENTER splits the line at the cursor", "abcd", kRight + kRight + kEnter + "X", "ab\r\nXcd"},
      {"ENTER at the end adds an empty line", "ab", kEnd + kEnter, "ab\r\n"},
      {"Home and End move within the line, as the help says", "ab\r\ncd\r\nef",
       kDown + kEnd + "Y" + kHome + "X", "ab\r\nXcdY\r\nef"},
      {"Del deletes under the cursor", "abcdef", kDel, "bcdef"},
      {"Del at a line end joins the next line", "ab\r\ncd", kEnd + kDel + "X", "abXcd"},
      {"Del at the text end does nothing", "ab\r\ncd", kCtrlEnd + kDel, "ab\r\ncd"},
      {"Tab inserts blanks to the next multiple of 8", "ab", kEnd + kTab + "x", "ab      x"},
      {"Tab at a tab stop inserts 8 blanks", "abcdefgh", kEnd + kTab + "x", "abcdefgh        x"},
      {"Tab counts the columns of TAB characters", "\tab", kEnd + kTab + "x", "\tab      x"},
      {"Ctrl-C and other control keys do nothing", "ab", kCtrlC + "\x01" + f(1), "ab"},
      {"LF line ends come back as CR LF", "a\nb\n", "", "a\r\nb\r\n"},
      {"typing on a line below after moving", "abc\r\ndef", kDown + kEnd + "!", "abc\r\ndef!"},
      {"typing in a long line after Ctrl-End", "x\r\n" + std::string(100, 'y'), kCtrlEnd + "!",
       "x\r\n" + std::string(100, 'y') + "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edit(cp(c.text), c.keys), cp(c.result));
  }
}

TEST(Editor, ShowsTheTextTheModeAndTheChangeMark) {
  Rig rig;
  rig.terminal.record_frames(true);
  open_editor_window(rig);
  rig.terminal.push(keys::kIns + "X" + keys::f(10) + "n");
  edit_text(rig.console, cp("abc\r\nжук"), "a.rul");
  const auto& frames = rig.terminal.frames();
  // A screen is presented before each key byte is read; Ins is two bytes.
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(test::row_text(frames[0], kTop), framed("abc"));
  EXPECT_EQ(test::row_text(frames[0], kTop + 1), framed("жук"));
  EXPECT_EQ(test::row_text(frames[0], kTop + 2), framed(""));
  EXPECT_EQ(test::row_text(frames[0], kHintRow), hint_row(kInsertHint, "Стр 1/2 Кол 1 "));
  EXPECT_EQ(test::attr_at(frames[0], kHintRow, kLeft), kHintAttr);
  EXPECT_EQ(test::row_text(frames[2], kHintRow), hint_row(kOverwriteHint, "Стр 1/2 Кол 1 "));
  EXPECT_EQ(test::row_text(frames[3], kTop), framed("Xbc"));
  EXPECT_EQ(test::row_text(frames[3], kHintRow), hint_row(kOverwriteHint, "* Стр 1/2 Кол 2 "));
}

// The line count is the text's: a line end closes its line and starts none, so a file of 16
// lines that ends in CR LF has 16. The cursor may stand after the last line end, where typing
// begins a line 17.
TEST(Editor, CountsTheLinesOfTheText) {
  std::string sixteen;
  for (int i = 1; i <= 16; ++i) sixteen += "line " + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string keys;
    std::string status;
  };
  const Case cases[] = {
      {"16 lines ending in CR LF", sixteen, "", "Стр 1/16 Кол 1 "},
      {"LF line ends alike", "a\nb\n", "", "Стр 1/2 Кол 1 "},
      {"16 lines without the last line end", sixteen.substr(0, sixteen.size() - 2), "",
       "Стр 1/16 Кол 1 "},
      {"after the last line end", sixteen, keys::kCtrlEnd, "Стр 17/17 Кол 1 "},
      {"an empty line at the end is a line", sixteen + "\r\n", "", "Стр 1/17 Кол 1 "},
      {"an empty text", "", "", "Стр 1/1 Кол 1 "},
      {"one line end", "\r\n", "", "Стр 1/1 Кол 1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    open_editor_window(rig);
    rig.terminal.push(c.keys);
    EXPECT_THROW(edit_text(rig.console, c.text, "a.rul"), ScriptExhausted);
    EXPECT_EQ(rig.row(kHintRow), hint_row(kInsertHint, c.status));
  }
}

TEST(Editor, ScrollsSidewaysAndDownToFollowTheCursor) {
  // The keys run out while the editor waits for the next one: the screen is the editor's.
  Rig rig;
  open_editor_window(rig);
  rig.terminal.push(std::string(80, 'x'));
  EXPECT_THROW(edit_text(rig.console, "", "a.rul"), ScriptExhausted);
  // Column 80 is shown on the last cell: the view starts at column 7.
  EXPECT_EQ(rig.row(kTop), framed(std::string(73, 'x')));
  EXPECT_EQ(rig.terminal.cursor().row, kTop);
  EXPECT_EQ(rig.terminal.cursor().col, kLeft + 73);

  Rig down;
  open_editor_window(down);
  down.terminal.push(keys_times(keys::kEnter, 25) + "z");
  EXPECT_THROW(edit_text(down.console, "top", "a.rul"), ScriptExhausted);
  // Line 26 of 26 is on the last of the 20 text rows; the view starts at line 7.
  EXPECT_EQ(down.row(kTop + 19), framed("ztop"));
  EXPECT_EQ(down.row(kTop), framed(""));
  EXPECT_EQ(down.terminal.cursor().row, kTop + 19);
  EXPECT_EQ(down.terminal.cursor().col, kLeft + 1);
}

TEST(Editor, F2SavesCp866WithCrLfUnderTheOfferedName) {
  test::TempDir dir;
  Rig rig;
  rig.terminal.record_frames(true);
  open_editor_window(rig);
  rig.terminal.push(keys::kEnd + "!" + keys::f(2) + keys::kEnter + keys::kLeft + keys::f(10));
  const std::string result = edit_text(rig.console, cp("один\nдва"), "a.rul");

  EXPECT_EQ(dir.read("a.rul"), cp("один!\r\nдва"));
  EXPECT_EQ(result, cp("один!\r\nдва"));
  // Saved: F10 leaves without asking, and the prompt window is gone.
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(rig.console.window_count(), 1);

  const auto& frames = rig.terminal.frames();
  // The prompt (64x3 in the middle of the screen) offers the name; after the save the hint row
  // says so until the next key.
  EXPECT_NE(frame_with(frames, 12, pad("  ║     ║" + pad(" Имя файла: a.rul", 62) + "║     ║")),
            nullptr);
  EXPECT_NE(frame_with(frames, kHintRow, hint_row(" Записан файл a.rul", "Стр 1/2 Кол 6 ")),
            nullptr);
  EXPECT_EQ(rig.row(kHintRow), hint_row(kInsertHint, "Стр 1/2 Кол 5 "));
}

TEST(Editor, TheOfferedNameCanBeEditedAndTheSaveCancelled) {
  test::TempDir dir;
  Rig rig;
  open_editor_window(rig);
  // ESC in the name prompt: nothing written, the text still unsaved (F10 asks).
  rig.terminal.push(keys::kDel + keys::f(2) + keys::kEsc + keys::f(10) + keys::kEsc);
  // Then a save under a name edited from the offered one.
  rig.terminal.push(keys::f(2) + keys_times(keys::kBackspace, 3) + cp("тхт") + keys::kEnter);
  rig.terminal.push(keys::f(10));
  edit_text(rig.console, "xyz", "a.rul");
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_FALSE(fs::exists("a.rul"));
  EXPECT_EQ(dir.read("a.тхт"), "yz");
  EXPECT_EQ(rig.console.window_count(), 1);
}

TEST(Editor, LeavingWithUnsavedChangesAsks) {
  const std::string question_row =
      pad("  ║" + pad("", 21) + "║" + pad(" Сохранить изменения? (Д/Н) ", 29) + "║" + pad("", 22) +
          "║");
  for (const char* no : {"Н", "н", "N", "n"}) {
    SCOPED_TRACE(no);
    test::TempDir dir;
    Rig rig;
    rig.terminal.record_frames(true);
    open_editor_window(rig);
    // A key that is no answer is ignored.
    rig.terminal.push("x" + keys::kEsc + "q" + cp(no));
    EXPECT_EQ(edit_text(rig.console, "abc", "a.rul"), "xabc");
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_NE(frame_with(rig.terminal.frames(), 12, question_row), nullptr);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_EQ(rig.console.window_count(), 1);
  }
  for (const char* yes : {"Д", "д", "Y", "y"}) {
    SCOPED_TRACE(yes);
    test::TempDir dir;
    Rig rig;
    open_editor_window(rig);
    rig.terminal.push("x" + keys::f(10) + cp(yes) + keys::kEnter);
    EXPECT_EQ(edit_text(rig.console, "abc", "a.rul"), "xabc");
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(dir.read("a.rul"), "xabc");
    EXPECT_EQ(rig.console.window_count(), 1);
  }
  // ESC at the question goes back to editing; so does a cancelled save.
  test::TempDir dir;
  Rig rig;
  open_editor_window(rig);
  rig.terminal.push("x" + keys::kEsc + keys::kEsc + "y" + keys::kEsc + cp("Д") + keys::kEsc);
  rig.terminal.push("z" + keys::kEsc + cp("н"));
  EXPECT_EQ(edit_text(rig.console, "abc", "a.rul"), "xyzabc");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Editor, AFailedSaveShowsTheReasonAndKeepsTheText) {
  test::TempDir dir;
  Rig rig;
  rig.terminal.record_frames(true);
  open_editor_window(rig);
  // The offered name lies in a directory that does not exist.
  rig.terminal.push("x" + keys::f(2) + keys::kEnter + keys::kEnter);
  rig.terminal.push("y" + keys::f(2) + keys_times(keys::kBackspace, 9) + "b.rul" + keys::kEnter);
  rig.terminal.push(keys::f(10));
  EXPECT_EQ(edit_text(rig.console, "abc", cp("нет/a.rul")), "xyabc");
  EXPECT_EQ(dir.read("b.rul"), "xyabc");
  EXPECT_EQ(rig.console.window_count(), 1);

  // The message window (55x6 from row 9, column 12 for this reason) over the editor.
  const std::string reason = "Не удается записать файл: нет такого файла или каталога";
  const int width = static_cast<int>(cp(reason).size()) + 4;
  const int col = (80 - width) / 2;
  const auto message_row = [&](const std::string& text) {
    return pad("  ║" + pad("", col - 3) + "║ " + pad(text, width - 3) + "║" +
               pad("", 77 - col - width) + "║");
  };
  const ScreenGrid* shown = frame_with(rig.terminal.frames(), 10, message_row("Файл: нет/a.rul"));
  ASSERT_NE(shown, nullptr) << test::screen_dump(rig.terminal.frames()[3]);
  EXPECT_EQ(test::row_text(*shown, 11), message_row(reason));
  EXPECT_EQ(test::row_text(*shown, 13), message_row("Нажмите любую клавишу"));
}

TEST(Editor, PromptWindowsAreRemovedWhenInputRunsOut) {
  Rig rig;
  open_editor_window(rig);
  rig.terminal.push("x" + keys::f(2));
  EXPECT_THROW(edit_text(rig.console, "", "a.rul"), ScriptExhausted);
  EXPECT_EQ(rig.console.window_count(), 1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::perms mode_of(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(SaveTextFile, ReplacesTheFileKeepingItsModeAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  dir.write("r.rul", "old");
  fs::permissions("r.rul", fs::perms(0640));
  save_text_file("r.rul", "new\r\n");
  EXPECT_EQ(read_file("r.rul"), "new\r\n");
  EXPECT_EQ(mode_of("r.rul"), fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);

  // A new file gets the usual mode under the umask.
  const mode_t old_mask = ::umask(027);
  save_text_file(cp("новый.rul"), "x");
  ::umask(old_mask);
  EXPECT_EQ(read_file(dir.path() / "новый.rul"), "x");
  EXPECT_EQ(mode_of(dir.path() / "новый.rul"), fs::perms(0640));
}

TEST(SaveTextFile, WritesThroughASymbolicLink) {
  test::TempDir dir;
  fs::create_directory("real");
  dir.write("real/r.rul", "old");
  fs::create_symlink("real/r.rul", "link.rul");
  save_text_file("link.rul", "new");
  EXPECT_TRUE(fs::is_symlink("link.rul"));
  EXPECT_EQ(read_file("real/r.rul"), "new");
}

TEST(SaveTextFile, AFailedWriteLeavesTheOldFileAsItWas) {
  test::TempDir dir;
  dir.write("r.rul", "old contents");
  // A file size limit makes the write fail part-way, as a full disk would.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  try {
    save_text_file("r.rul", std::string(100, 'x'));
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.file(), "r.rul");
    EXPECT_EQ(error.cause(), cp("Не удается записать файл: файл слишком велик"));
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(read_file("r.rul"), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST(SaveTextFile, ANameThatCannotBeAFileIsAnError) {
  test::TempDir dir;
  fs::create_directory("d");
  for (const std::string& name :
       {std::string("d"), std::string("missing/r.rul"), std::string("")}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(save_text_file(name, "x"), PlatformError);
  }
  EXPECT_TRUE(fs::is_directory("d"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vur

namespace vur {
namespace {

// The program is stopped (SIGHUP, SIGTERM, SIGINT) while the editor holds changed text.
struct StoppedEditor {
  test::TempDir dir;
  Rig rig;
  // Edits a.rul with the keys until the signal; returns the exception that ended the editor.
  TerminalClosed stop(const std::string& keys, int signal_number = SIGTERM) {
    open_editor_window(rig);
    rig.terminal.push(keys);
    rig.terminal.close_after_keys(signal_number);
    try {
      edit_text(rig.console, cp("один\r\nдва\r\n"), "a.rul");
    } catch (const TerminalClosed& closed) {
      return closed;
    }
    ADD_FAILURE() << "the editor did not pass the signal on";
    return TerminalClosed(0);
  }
};

TEST(EditorStopped, ChangedTextIsWrittenBesideItsFileAsNameSave) {
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    StoppedEditor editor;
    editor.dir.write("a.rul", cp("один\r\nдва\r\n"));
    const TerminalClosed closed = editor.stop("!", signal_number);
    EXPECT_EQ(closed.signal_number(), signal_number);
    ASSERT_TRUE(closed.text_rescued().has_value());
    EXPECT_EQ(*closed.text_rescued(), fs::path("a.rul.save"));
    EXPECT_EQ(editor.dir.read("a.rul.save"), cp("!один\r\nдва\r\n"));
    EXPECT_EQ(editor.dir.read("a.rul"), cp("один\r\nдва\r\n"));  // the file itself as it was
  }
}

TEST(EditorStopped, AnEarlierSaveFileIsNeverReplaced) {
  StoppedEditor editor;
  editor.dir.write("a.rul.save", "earlier");
  editor.dir.write("a.rul-1.save", "earlier too");
  const TerminalClosed closed = editor.stop("x");
  EXPECT_EQ(closed.text_rescued(), std::optional<fs::path>("a.rul-2.save"));
  EXPECT_EQ(editor.dir.read("a.rul-2.save"), cp("xодин\r\nдва\r\n"));
  EXPECT_EQ(editor.dir.read("a.rul.save"), "earlier");
  EXPECT_EQ(editor.dir.read("a.rul-1.save"), "earlier too");
}

TEST(EditorStopped, NothingIsWrittenForUnchangedOrSavedText) {
  struct Case {
    const char* name;
    std::string keys;
  };
  const Case cases[] = {
      {"unchanged", keys::kDown + keys::kRight},
      {"saved with F2", "!" + keys::f(2) + keys::kEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoppedEditor editor;
    const TerminalClosed closed = editor.stop(c.keys);
    EXPECT_EQ(closed.text_rescued(), std::nullopt);
    EXPECT_EQ(closed.text_lost(), "");
    EXPECT_FALSE(fs::exists("a.rul.save"));
  }
}

TEST(EditorStopped, AFailedRescueIsNotedAndTheSignalStillEndsTheRun) {
  StoppedEditor editor;
  editor.rig.console.make_window(
      WindowSpec{32, 0x70, 0x74, "Редактирование правил"_cp, 1, 2, 23, 76, kDoubleFrame});
  editor.rig.terminal.push("!");
  editor.rig.terminal.close_after_keys(SIGHUP);
  try {
    edit_text(editor.rig.console, "text", "missing-dir/a.rul");
    ADD_FAILURE() << "no signal";
  } catch (const TerminalClosed& closed) {
    EXPECT_EQ(closed.text_rescued(), std::nullopt);
    EXPECT_NE(closed.text_lost().find("missing-dir/a.rul.save"), std::string::npos)
        << closed.text_lost();
  }
}

}  // namespace
}  // namespace vur
