/*
 * Plays scripted keystrokes through the dialogs that enter definitions and nodes, then compares
 * both the stored tables and the text left in the screen windows. Each test builds a Rig, lays out
 * the windows, and queues the whole key script before calling a dialog, because the dialog reads
 * its answers from that queue. A script has to match the order of the questions exactly, and a
 * check that no keys are left shows that the dialogs asked as many as expected.
 */
#include "screen/acquire/node_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "screen/acquire/dialog_script.h"
#include "screen/layout.h"

namespace vur {
namespace {

using test::cp;
using test::DialogScript;
using test::expect_rows;
using test::kCollectionArea;
using test::kDefinitionArea;
using test::kNodeArea;
using test::Rig;

// The last `rows` lines of a window's transcript: what a scrolled window shows.
std::vector<std::string> last_rows(const std::vector<std::string>& transcript, int rows) {
  // The signed size lets a transcript shorter than the window go negative and be clamped to 0,
  // where an unsigned difference would wrap. With 12 lines and 6 rows, skip is 6 and the last six
  // lines remain.
  const auto skip = std::max<std::ptrdiff_t>(0, std::ssize(transcript) - rows);
  return {transcript.begin() + skip, transcript.end()};
}

TEST(DefinitionDialog, DefinitionsAreStoredAsTypedOneDialogAfterAnother) {
  Rig rig;
  create_layout(rig.console);
  rig.store.define.add_last(Define{"old", "1"});
  // The first yes answers the opening question; each definition then takes a name, an expression
  // and a yes or no to "more", so the final no ends the loop.
  DialogScript(rig.terminal).yes().line("x ").line("a+b").yes().line("y").line("").no();
  EXPECT_TRUE(enter_definitions(rig.ctx));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  // The entry stored beforehand keeps index 0, and the dialog appends after it.
  ASSERT_EQ(rig.store.define.size(), 3u);
  EXPECT_EQ(rig.store.define[1], (Define{"x ", "a+b"}));  // the trailing blank is kept
  EXPECT_EQ(rig.store.define[2], (Define{"y", ""}));
  // The opening question is shown in the collection window, while the dialogs themselves write to
  // the definition window.
  EXPECT_EQ(test::area_rows(rig.grid(), kCollectionArea),
            expect_rows(kCollectionArea, {"", "Хотите ли Вы задать формулы? Да "}));
  const std::vector<std::string> transcript = {"",
                                               "   ФОРМУЛИРОВКА ОПРЕДЕЛЕНИЯ ОБЩЕЙ ЦЕЛИ",
                                               "Каково имя определяемой переменной?  x ",
                                               "",
                                               "Каковы выражения, определяющие переменную?  a+b",
                                               "   Еще элементы этого типа? Да ",
                                               "",
                                               "   ФОРМУЛИРОВКА ОПРЕДЕЛЕНИЯ ОБЩЕЙ ЦЕЛИ",
                                               "Каково имя определяемой переменной?  y",
                                               "",
                                               "Каковы выражения, определяющие переменную?  ",
                                               "   Еще элементы этого типа? Нет "};
  EXPECT_EQ(test::area_rows(rig.grid(), kDefinitionArea),
            expect_rows(kDefinitionArea, last_rows(transcript, kDefinitionArea.rows)))
      << test::screen_dump(rig.grid());
}

TEST(DefinitionDialog, DecliningLeavesTheTableAsItWasAndOpensNoDialog) {
  Rig rig;
  create_layout(rig.console);
  rig.store.define.add_last(Define{"old", "1"});
  DialogScript(rig.terminal).no();
  EXPECT_FALSE(enter_definitions(rig.ctx));
  EXPECT_EQ(rig.store.define.size(), 1u);
  // The collection window is still current, so declining did not switch to the definition window.
  EXPECT_EQ(rig.console.current_window(), win::collection);
}

TEST(NodeDialogs, TerminalAndHypothesisNodesShareTheNodeWindowAndKeepDuplicates) {
  Rig rig;
  create_layout(rig.console);
  // One script feeds both calls: the first no ends the terminal nodes, and the keys after it stay
  // queued for the hypothesis nodes. Neither call asks an opening question, so the script starts
  // straight with a text.
  DialogScript(rig.terminal).line("жар").yes().line("жар").no().line("грипп").yes().line("").no();
  enter_terminal_nodes(rig.ctx);
  enter_hypothesis_nodes(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  ASSERT_EQ(rig.store.terminal_node.size(), 2u);
  EXPECT_EQ(rig.store.terminal_node[0].text, cp("жар"));
  EXPECT_EQ(rig.store.terminal_node[1].text, cp("жар"));
  ASSERT_EQ(rig.store.hypotesis_node.size(), 2u);
  EXPECT_EQ(rig.store.hypotesis_node[0].text, cp("грипп"));
  // An empty line is stored as a node with empty text; it does not end the entry.
  EXPECT_EQ(rig.store.hypotesis_node[1].text, "");
  const std::vector<std::string> transcript = {
      "", "ЗАДАНИЕ КОНЦЕВЫХ УЗЛОВ ДЛЯ ЭТОГО", "        НАБОРА ПРАВИЛ",
      // The prompt is one cell wider than the window: its blank is past the edge and the typed
      // text shows from the start of the next row.
      "Введите текст для концевого узла:", "жар", "   Еще элементы этого типа? Да ",
      "Введите текст для концевого узла:", "жар", "   Еще элементы этого типа? Нет ",
      "ЗАДАНИЕ ГИПОТЕТИЧЕСКИХ УЗЛОВ ", "        ДЛЯ НАБОРА ПРАВИЛ",
      "Введите строку для определения", "гипотетического узла: грипп",
      "   Еще элементы этого типа? Да ", "Введите строку для определения",
      "гипотетического узла: ", "   Еще элементы этого типа? Нет "};
  // The transcript has 17 lines and the window 10 rows, so the first seven have scrolled away and
  // the top row is the second "жар".
  EXPECT_EQ(test::area_rows(rig.grid(), kNodeArea),
            expect_rows(kNodeArea, last_rows(transcript, kNodeArea.rows)))
      << test::screen_dump(rig.grid());
}

TEST(NodeDialogs, EachNodeIsStoredBeforeTheMoreQuestion) {
  Rig rig;
  create_layout(rig.console);
  // The script ends at the "more" pop-up of the first node.
  DialogScript(rig.terminal).line("жар");
  // Reading past the end of the script throws, which stops the dialog while it waits for the
  // answer; a node stored only after that answer would be missing from the table here.
  EXPECT_THROW(enter_terminal_nodes(rig.ctx), ScriptExhausted);
  ASSERT_EQ(rig.store.terminal_node.size(), 1u);
  EXPECT_EQ(rig.store.terminal_node[0].text, cp("жар"));
}

}  // namespace
}  // namespace vur
