// A rule set typed in through the rule-entry dialogs, then saved, loaded back, listed and
// consulted, all through the main menu.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "screen/menu/main_menu.h"
#include "screen/scripted_terminal.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;
using test::pad;
using test::Rig;

std::string fixture(const std::string& name) {
  return test::fixture_bytes("acquire/" + name);
}

// Keys and the index of the next key byte, so that the screen shown when a key is read can be
// found among the recorded frames.
class Keys {
 public:
  explicit Keys(ScriptedTerminal& terminal) : terminal_(terminal) {}
  Keys& push(const std::string& bytes) {
    terminal_.push(bytes);
    next_ += bytes.size();
    return *this;
  }
  Keys& line(const std::string& utf8) { return push(cp(utf8) + keys::kEnter); }
  Keys& menu_item(int n) {
    for (int i = 1; i < n; ++i) push(keys::kDown);
    return push(keys::kEnter);
  }
  Keys& yes() { return push(keys::kEnter); }
  Keys& no() { return push(keys::kDown + keys::kEnter); }
  std::size_t mark() const { return next_; }

 private:
  ScriptedTerminal& terminal_;
  std::size_t next_ = 0;
};

std::vector<std::string> rows(const ScreenGrid& grid, int first, int count, int col, int width) {
  std::vector<std::string> out;
  for (int r = first; r < first + count; ++r) out.push_back(test::cells_text(grid, r, col, width));
  return out;
}

std::vector<std::string> padded(const std::vector<std::string>& texts, int count, int width) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    out.push_back(pad(i < static_cast<int>(texts.size()) ? texts[i] : "", width));
  return out;
}

TEST(RuleEntryEndToEnd, EnterSaveLoadListAndConsult) {
  test::TempDir dir;
  Rig rig;
  rig.terminal.record_frames(true);
  Keys keys(rig.terminal);

  keys.menu_item(4);
  // Simple rule: жар gives грипп, reversible.
  keys.yes().line("грипп").line("жар").no().yes().line("0.8").no();
  // AND rule: кашель and not насморк give грипп, not reversible.
  keys.yes().line("грипп").line("кашель").no().line("насморк").yes().no().line("0.5").no();
  keys.no();  // no OR rules
  // A relational rule; its conclusion is no hypothesis, so the consultation never needs it.
  keys.yes().line("перегрев").line("t>38").no().yes().line("1").no();
  keys.yes().line("t").line("(a+b)/2").no();
  keys.line("жар").yes().line("кашель").yes().line("насморк").no();
  keys.line("грипп").no();
  keys.push(keys::kEnter);  // the closing notice

  keys.menu_item(6).line("flu");
  keys.menu_item(3);
  const std::size_t picker = keys.mark();
  keys.push(keys::kEnter);
  keys.menu_item(5);
  const std::size_t listing = keys.mark();
  keys.push(keys::f(10));

  keys.menu_item(9);
  keys.yes();  // жар: ДА
  keys.yes();  // кашель: ДА
  keys.no();   // насморк: НЕТ
  const std::size_t result = keys.mark();
  keys.push(keys::kEnter);  // ДАЛЬШЕ
  keys.push(keys::kEsc);
  run_main_menu(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  EXPECT_EQ(dir.read("flu.rul"), fixture("entered_rule_set.rul"));

  const ScreenGrid& at_picker = rig.terminal.frames().at(picker);
  EXPECT_NE(test::screen_dump(at_picker).find("flu.rul"), std::string::npos)
      << test::screen_dump(at_picker);

  const ScreenGrid& at_listing = rig.terminal.frames().at(listing);
  EXPECT_EQ(test::row_text(at_listing, 0),
            pad(std::string(8, ' ') + " Загружены правила из файла: flu.rul"))
      << test::screen_dump(at_listing);
  EXPECT_EQ(rows(at_listing, 2, 15, 3, 74),
            padded({"ПРАВИЛО (обратимое) коэффициент определенности: 0.8", "       ЕСЛИ жар ",
                    "       ТО   грипп", "ПРАВИЛО (необратимое) коэффициент определенности: 0.5",
                    "       ЕСЛИ кашель ", "       И насморк ОТРИЦАЕТСЯ ", "       ТО   грипп",
                    "ПРАВИЛО (обратимое) коэффициент определенности: 1", "       ЕСЛИ t>38 ",
                    "       ТО   перегрев", "ОБЩАЯ ЦЕЛЬ (переменная:t,выражение:(a+b)/2)",
                    "ФАКТ (жар).", "ФАКТ (кашель).", "ФАКТ (насморк).", "ГИПОТЕЗА (грипп)."},
                   15, 74))
      << test::screen_dump(at_listing);

  const ScreenGrid& at_result = rig.terminal.frames().at(result);
  EXPECT_EQ(
      rows(at_result, 9, 3, 1, 54),
      padded({"Для этой гипотезы:", " грипп", "Коэффициент определенности равен: 0.9"}, 3, 54))
      << test::screen_dump(at_result);

  // The loaded rule set is the one entered; the consultation left its state beside it.
  ASSERT_EQ(rig.store.vur.size(), 3u);
  EXPECT_EQ(rig.store.vur[1],
            (Rule{"a", cp("н"), cp("грипп"), "pos", cp("кашель"), "neg", cp("насморк"), 0.5}));
  ASSERT_EQ(rig.store.danswer.size(), 1u);
  EXPECT_EQ(rig.store.danswer[0].hypothesis, cp("грипп"));
  EXPECT_NEAR(rig.store.danswer[0].certainty, 0.9, 1e-12);
}

}  // namespace
}  // namespace vur
