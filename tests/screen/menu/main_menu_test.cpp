/*
 * Drives the main menu with scripted keys and compares the screens it draws, cell by cell, with
 * the expected text and colours. Keys are pushed before the menu runs, and recorded frames show
 * what stood on the screen when a key was awaited, while the rig's own grid shows the final state.
 * Other cases call run_menu_command with a choice number directly, after creating the layout and
 * title line that the menu would have made. The CommandErrors cases throw from inside run_guarded
 * and check which exceptions become a message box, and that windows and output are put back.
 */
#include "screen/menu/main_menu.h"

#include <gtest/gtest.h>

#include <new>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "screen/layout.h"
#include "screen/menu/unsaved_rules.h"
#include "screen/message_box.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::attr_at;
using test::pad;
using test::Rig;

// Written in UTF-8 and without trailing blanks; pad fills a row to the screen width before it is
// compared.
const char* const kTitleRow = "                             ЭКСПЕРТНАЯ ОБОЛОЧКА VUR";
const char* const kHintRow = " Выбор опции ↑ ↓         выполнить:ENTER                 выход:ESC";

using test::repeat;

TEST(MainMenu, ShowsTitleMenuAndHintAndEndsOnEsc) {
  Rig rig;
  // Must be switched on before the menu runs, since the menu screen is wiped when it ends and
  // could not be examined afterwards.
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEsc);
  run_main_menu(rig.ctx);
  ASSERT_FALSE(rig.terminal.frames().empty());
  // The first frame is the menu waiting for its first key, before ESC has had any effect.
  const ScreenGrid& shown = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(shown, 0), pad("                             ЭКСПЕРТНАЯ ОБОЛОЧКА VUR"));
  EXPECT_EQ(test::row_text(shown, 24),
            pad(" Выбор опции ↑ ↓         выполнить:ENTER                 выход:ESC"));
  EXPECT_EQ(test::row_text(shown, 4), pad("     │О программе                             │"));
  // The frame stands in column 5, so column 6 is the first cell of the item's text.
  EXPECT_EQ(test::attr_at(shown, 4, 6), 0x17);
  // After the end the screen is light grey on black but for the bottom line.
  EXPECT_EQ(rig.row(4), pad(""));
  EXPECT_EQ(test::attr_at(rig.grid(), 4, 6), 0x07);
  EXPECT_EQ(rig.row(24), pad(" Выбор опции ↑ ↓         выполнить:ENTER                 выход:ESC"));
}

TEST(MainMenu, HintBytes) {
  // Checks the raw bytes, which the rows compared as text cannot show: 0x18 and 0x19 are the codes
  // that display as the up and down arrows.
  EXPECT_EQ(main_menu_hint(), " " + test::cp("Выбор опции") + " \x18 \x19" + std::string(9, ' ') +
                                  test::cp("выполнить") + ":ENTER" + std::string(17, ' ') +
                                  test::cp("выход") + ":ESC");
}

TEST(MainMenu, TheWholeMenuScreen) {
  Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEsc);
  run_main_menu(rig.ctx);
  const ScreenGrid& s = rig.terminal.frames().front();
  const char* const menu_rows[] = {
      "     ┌────────────────────────────────────────┐",
      "     │О программе                             │",
      "     │Справочная информация                   │",
      "     │Загрузка набора правил из файла         │",
      "     │Ввод правил                             │",
      "     │Просмотр загруженного множества правил  │",
      "     │Сохранение загруженного множества правил│",
      "     │Редактирование набора правил в файле    │",
      "     │Добавление правил к выбранному набору   │",
      "     │Работа с загруженной экспертной системы │",
      "     │Удаление правил из памяти               │",
      "     │Печать текущего набора правил           │",
      "     │Выход в DOS                             │",
      "     │Окончание работы с программой.          │",
      "     └────────────────────────────────────────┘",
  };
  EXPECT_EQ(test::row_text(s, 0), pad(kTitleRow));
  EXPECT_EQ(test::row_text(s, 1), pad(""));
  EXPECT_EQ(test::row_text(s, 2), pad(""));
  // Thirteen items between a top and a bottom border make 15 rows, drawn from screen row 3 to row
  // 17. Item n therefore stands on row 3 + n: item 1 on row 4, item 13 on row 16.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(test::row_text(s, 3 + i), pad(menu_rows[i])) << 3 + i;
  for (int r = 18; r < 24; ++r) EXPECT_EQ(test::row_text(s, r), pad("")) << r;
  EXPECT_EQ(test::row_text(s, 24), pad(kHintRow));

  EXPECT_EQ(attr_at(s, 0, 0), 0x1E);
  EXPECT_EQ(attr_at(s, 0, 79), 0x1E);
  EXPECT_EQ(attr_at(s, 24, 0), 0x1E);
  EXPECT_EQ(attr_at(s, 24, 79), 0x1E);
  EXPECT_EQ(attr_at(s, 1, 0), 0x34);  // the main window around the menu
  EXPECT_EQ(attr_at(s, 23, 79), 0x34);
  EXPECT_EQ(attr_at(s, 10, 4), 0x34);
  EXPECT_EQ(attr_at(s, 10, 47), 0x34);
  // Opposite corners of the frame, top left and bottom right, so a frame moved or resized would be
  // noticed.
  EXPECT_EQ(attr_at(s, 3, 5), 0x71);  // frame
  EXPECT_EQ(attr_at(s, 17, 46), 0x71);
  // The highlight swaps foreground and background, 0x71 into 0x17, and reaches from the first
  // inner column, 6, to the last, 45.
  EXPECT_EQ(attr_at(s, 4, 6), 0x17);  // item 1 highlighted
  EXPECT_EQ(attr_at(s, 4, 45), 0x17);
  EXPECT_EQ(attr_at(s, 5, 6), 0x71);
  EXPECT_EQ(attr_at(s, 16, 45), 0x71);
}

TEST(MainMenu, EscAndTheLastItemEndTheProgramOnAClearedScreen) {
  using namespace keys;
  // ESC works from the first item and from another one; the last item can be chosen with ENTER or
  // with F10. kEnd makes the scripts independent of the number of items.
  const std::string scripts[] = {kEsc, kEnd + kEnter, kUp + kEnd + f(10), kDown + kEsc};
  for (const std::string& script : scripts) {
    Rig rig;
    rig.terminal.push(script);
    run_main_menu(rig.ctx);
    // A script read to its end shows that the menu did not stop at an earlier key.
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    for (int r = 0; r < 24; ++r) {
      EXPECT_EQ(rig.row(r), pad("")) << r;
      // Every thirteenth column, from 0 to 78, is enough to sample the colour across the row.
      for (int c = 0; c < 80; c += 13) EXPECT_EQ(attr_at(rig.grid(), r, c), 0x07) << r << "," << c;
    }
    EXPECT_EQ(rig.row(24), pad(kHintRow));
    EXPECT_EQ(attr_at(rig.grid(), 24, 0), 0x1E);
    EXPECT_EQ(rig.console.current_window(), win::screen);
  }
}

TEST(MainMenu, ClearingComesBackWithItemOneHighlightedAndAnEmptyStore) {
  Rig rig;
  // One fact in each of three different lists, so that clearing a single list would not pass.
  rig.store.terminal_node.add_last({"t"});
  rig.store.evidence.add_last({"t", 1});
  rig.store.stackvalue.add_last({1});
  note_rules_kept(rig.ctx);  // as loaded: nothing unsaved, so nothing is asked
  rig.terminal.record_frames(true);
  // The highlight starts on item 1, so nine steps down reach item 10, which clears the rules.
  rig.terminal.push(repeat(keys::kDown, 9) + keys::kEnter + keys::kEsc);
  run_main_menu(rig.ctx);
  EXPECT_TRUE(rig.store.empty());
  const auto& frames = rig.terminal.frames();
  // Before ENTER item 10 was highlighted; before ESC item 1 is again. The last frame is the
  // screen at the end.
  ASSERT_GE(frames.size(), 3u);
  // Counted from the end: the last frame is the final screen, the one before it was shown while
  // ESC was awaited, and the one before that while ENTER was awaited.
  const ScreenGrid& chosen = frames[frames.size() - 3];
  // Item 10 is on row 3 + 10 = 13.
  EXPECT_EQ(attr_at(chosen, 13, 6), 0x17);
  EXPECT_EQ(attr_at(chosen, 4, 6), 0x71);
  const ScreenGrid& back = frames[frames.size() - 2];
  EXPECT_EQ(attr_at(back, 4, 6), 0x17);
  EXPECT_EQ(attr_at(back, 13, 6), 0x71);
  EXPECT_EQ(test::row_text(back, 0), pad(kTitleRow));
  EXPECT_EQ(test::row_text(back, 24), pad(kHintRow));
}

TEST(MainMenu, ClearingRewritesTheTitleLineOverALoadMessage) {
  Rig rig;
  create_layout(rig.console);
  write_title_line(rig.console);
  // Puts a load report where the title was, so that the check of row 0 below can tell a rewritten
  // title from one never touched.
  report_on_title_line(rig.console, "Загружен файл a.rul"_cp);
  rig.store.vur.add_last({"s", "n", "h", "pos", "t", kEmpty, kEmpty, 1});
  rig.store.varvalue.add_last({"x", 2});
  // Without this the two facts would count as unsaved changes, and the command would have
  // something to ask about.
  note_rules_kept(rig.ctx);
  rig.console.select_window(win::main);
  run_menu_command(rig.ctx, 10);
  EXPECT_TRUE(rig.store.empty());
  EXPECT_EQ(rig.row(0), pad(kTitleRow));
  // The count that create_layout gives; a larger one would mean that the command left a window
  // open.
  EXPECT_EQ(rig.console.window_count(), 13);
  EXPECT_EQ(rig.terminal.presents(), 0);  // nothing was asked
}

TEST(MainMenu, ChoicesWithoutACommandDoNothing) {
  // 0 and 13 are the exit choices, which the menu loop deals with itself; the others lie outside
  // the menu.
  for (int choice : {0, 13, 14, -1, 100}) {
    Rig rig;
    create_layout(rig.console);
    write_title_line(rig.console);
    rig.store.terminal_node.add_last({"t"});
    // A copy of the whole grid, taken before the call, so that a change in any cell's text or
    // colour is found.
    const ScreenGrid before = rig.grid();
    run_menu_command(rig.ctx, choice);
    EXPECT_EQ(rig.grid(), before) << choice;
    EXPECT_EQ(rig.store.terminal_node.size(), 1u) << choice;
    EXPECT_EQ(rig.terminal.presents(), 0) << choice;
  }
}

TEST(MainMenu, ExitChoices) {
  EXPECT_TRUE(is_exit_choice(0));
  EXPECT_TRUE(is_exit_choice(13));
  // Includes the neighbours on both sides of 0 and 13, to catch a range check used in place of two
  // exact values.
  for (int choice : {-1, 1, 2, 9, 10, 12, 14}) EXPECT_FALSE(is_exit_choice(choice)) << choice;
}

TEST(CommandErrors, APlatformErrorIsShownAndTheLayoutIsLeftAsItWas) {
  test::TempDir dir;
  Rig rig;
  create_layout(rig.console);
  write_title_line(rig.console);
  rig.console.select_window(win::main);
  rig.terminal.record_frames(true);
  // The "x" must be read and ignored; a box that closed on just any key would leave the ENTER in
  // the script.
  rig.terminal.push("x" + keys::kEnter);  // the message waits for ENTER
  // The command is broken off with two windows open and its output redirected to a file, so
  // run_guarded has three things to undo after the exception.
  run_guarded(rig.ctx, [&] {
    rig.console.make_window({70, 0x70, 0x70, "", 5, 5, 5, 20});
    rig.console.make_window({71, 0x70, 0x70, "", 6, 6, 5, 20});
    rig.console.open_output_file("listing.txt");
    rig.console.write("half a listing");
    throw PlatformError("Файл не найден"_cp, 3, "a.rul", 7);
  });
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(rig.console.window_count(), 13);
  EXPECT_FALSE(rig.console.has_window(70));
  EXPECT_FALSE(rig.console.has_window(71));
  EXPECT_FALSE(rig.console.has_window(win::message));
  EXPECT_FALSE(rig.console.output_redirected());
  // What was written before the error has reached the disk, which shows that the redirected file
  // was closed and not just forgotten.
  EXPECT_EQ(dir.read("listing.txt"), "half a listing");
  EXPECT_EQ(rig.row(0), pad(kTitleRow));

  // The screen while the "x" was awaited, with the box fully drawn.
  const ScreenGrid& message = rig.terminal.frames().front();
  const std::string rows[] = {
      "╔" + repeat("═", 10) + " ОШИБКА " + repeat("═", 10) + "╗",
      "║ Ошибка 3                   ║",
      "║ Файл: a.rul, строка 7      ║",
      "║ Файл не найден             ║",
      "║                            ║",
      "║   нажмите ENTER            ║",
      "╚" + repeat("═", 28) + "╝",
  };
  // The box is 7 rows by 30 columns and centred on 25 by 80: (25 - 7) / 2 = 9 and (80 - 30) / 2 =
  // 25.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(test::cells_text(message, 9 + i, 25, 30), rows[i]) << 9 + i;
  EXPECT_EQ(attr_at(message, 10, 27), 0x4F);
  EXPECT_EQ(attr_at(message, 9, 25), 0x4F);
}

TEST(CommandErrors, ErrorsWithLongOrManyLinesStillFitTheScreen) {
  Rig rig;
  create_layout(rig.console);
  // One ENTER for the error and one for the plain message after it.
  rig.terminal.push(keys::kEnter + keys::kEnter);
  const std::string long_cause(300, 'z');
  // Twenty times 8 characters plus 8 more give a path of 168, over twice the width of the screen.
  const std::string long_file = test::cp(repeat("каталог/", 20) + "файл.rul");
  EXPECT_NO_THROW(
      run_guarded(rig.ctx, [&] { throw PlatformError(long_cause, 12, long_file, 99999); }));
  // Forty lines cannot fit in 25 rows, so the box has to limit its height as well.
  std::vector<std::string> many(40, "line");
  EXPECT_NO_THROW(show_message(rig.console, many));
  EXPECT_EQ(rig.console.window_count(), 13);

  PlatformError plain("cause");
  // Without a number or file name the description has no lines for them, just the cause.
  EXPECT_EQ(describe_error(plain), std::vector<std::string>{"cause"});
  auto lines = describe_error(PlatformError(long_cause, 2));
  // 300 characters make four full lines of 70 and one of 20; with the line for the number that is
  // six.
  ASSERT_EQ(lines.size(), 6u);  // the number, then the cause in lines of 70
  EXPECT_EQ(lines[1], std::string(70, 'z'));
  EXPECT_EQ(lines[5], std::string(20, 'z'));
}

TEST(CommandErrors, MemoryThatRunsOutInACommandIsShownAndTheRulesStay) {
  Rig rig;
  create_layout(rig.console);
  write_title_line(rig.console);
  rig.ctx.store.vur.add_last(Rule{});
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEnter);
  EXPECT_NO_THROW(run_guarded(rig.ctx, [&] {
    rig.console.make_window({70, 0x70, 0x70, "", 5, 5, 5, 20});
    // Not a PlatformError, so it shows that run_guarded turns a second kind of exception into a
    // message.
    throw std::bad_alloc();
  }));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_FALSE(rig.console.has_window(70));
  EXPECT_EQ(rig.ctx.store.vur.size(), 1u);
  std::string shown;
  // Joins the 25 rows into one string so that the phrase is found wherever the box stands; it must
  // lie within one row to match.
  for (int r = 0; r < 25; ++r) shown += test::cells_text(rig.terminal.frames().front(), r, 0, 80);
  EXPECT_NE(shown.find("недостаточно памяти"), std::string::npos) << shown;
}

TEST(CommandErrors, OtherExceptionsAreNotSwallowed) {
  Rig rig;
  create_layout(rig.console);
  // Must reach the caller unchanged: run_guarded handles failures of the platform and of memory,
  // and a mistake in the program should not look like one of them.
  EXPECT_THROW(run_guarded(rig.ctx, [] { throw std::logic_error("a programming error"); }),
               std::logic_error);
}

}  // namespace
}  // namespace vur
