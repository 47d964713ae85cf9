// The whole road of a user in a real terminal: an example rule set loaded from the picker,
// listed, consulted with every kind of answer, WHY and HOW; a rule set typed in through the
// dialogs, saved, loaded back, listed, and the program left.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_menu_screen.h"
#include "platform/cp866.h"
#include "road_steps.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(VUR_SOURCE_DATA_DIR) / "examples";

// The consultation and results windows are 56 columns wide.
constexpr int kConsultInner = 54;

std::string consult_row(const std::string& text) {
  return framed(text, kConsultInner);
}

std::string title_after_load(const std::string& file) {
  return std::string(8, ' ') + " Загружены правила из файла: " + file;
}

// The bottom line while the WHY explanation waits.
const std::string kContinuePrompt = std::string(24, ' ') + " Для продолжения нажмите ENTER";

class WholeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
    tmux_ = start_shell();
  }

  // The example rule sets in the directory the shell runs in; the picker reads it when it opens.
  void copy_examples() {
    for (const auto& entry : fs::directory_iterator(kExamples))
      if (entry.path().extension() == ".rul")
        fs::copy_file(entry.path(), tmux_->dir() / entry.path().filename());
  }

  // Item 3 with the three examples: the picker lists them by name; triage.rul is the third.
  void load_triage() {
    copy_examples();
    ASSERT_TRUE(choose_menu_item(*tmux_, 3));
    const std::string margin(15, ' ');
    ASSERT_TRUE(shows_rows(*tmux_, rows_from(10, {
                                                     margin + "╔═ВЫБЕРИТЕ НАБОР ПРАВИЛ══╗",
                                                     margin + framed("car.rul", 24),
                                                     margin + framed("loan.rul", 24),
                                                     margin + framed("triage.rul", 24),
                                                     margin + framed("", 24),
                                                 })));
    choose_item(*tmux_, 3);
    ASSERT_TRUE(shows_rows(*tmux_, {{0, title_after_load("triage.rul")}}));
  }

  std::unique_ptr<TmuxSession> tmux_;
};

// The listing of data/examples/triage.rul, line by line.
const std::vector<std::string> kTriageListing = {
    "ПРАВИЛО (обратимое) коэффициент определенности: 0.6",
    "       ЕСЛИ кашель ",
    "       ТО   инфекция дыхательных путей",
    "ПРАВИЛО (обратимое) коэффициент определенности: 0.7",
    "       ЕСЛИ насморк ",
    "       И боль в горле ",
    "       ТО   инфекция дыхательных путей",
    "ПРАВИЛО (необратимое) коэффициент определенности: 0.8",
    "       ЕСЛИ температура выше 38 ",
    "       И инфекция дыхательных путей ",
    "       ТО   грипп",
    "ПРАВИЛО (обратимое) коэффициент определенности: 0.5",
    "       ЕСЛИ ломота в теле ",
    "       ТО   грипп",
    "ПРАВИЛО (обратимое) коэффициент определенности: 0.7",
    "       ЕСЛИ температура выше 38 ОТРИЦАЕТСЯ ",
    "       И инфекция дыхательных путей ",
    "       ТО   простуда",
    "ПРАВИЛО (необратимое) коэффициент определенности: 0.9",
    "       ЕСЛИ сыпь ",
    "       ИЛИ одышка ",
    "       ТО   нужен врач",
    "ПРАВИЛО (необратимое) коэффициент определенности: 0.6",
    "       ЕСЛИ грипп ",
    "       ТО   нужен врач",
    "ФАКТ (кашель).",
    "ФАКТ (насморк).",
    "ФАКТ (боль в горле).",
    "ФАКТ (температура выше 38).",
    "ФАКТ (ломота в теле).",
    "ФАКТ (сыпь).",
    "ФАКТ (одышка).",
    "ГИПОТЕЗА (грипп).",
    "ГИПОТЕЗА (простуда).",
    "ГИПОТЕЗА (нужен врач).",
};

// The viewer's 20 text rows (screen rows 2 to 21) showing the lines from `first` on.
RowTexts viewer_text(const std::vector<std::string>& lines, std::size_t first) {
  std::vector<std::string> rows;
  for (std::size_t i = first; i < first + 20; ++i)
    rows.push_back(viewer_row(i < lines.size() ? lines[i] : ""));
  return rows_from(2, rows);
}

TEST_F(WholeRoad, ExampleLoadedFromThePickerIsListed) {
  ASSERT_NO_FATAL_FAILURE(load_triage());
  ASSERT_TRUE(choose_menu_item(*tmux_, 5));
  const std::string top =
      "  ┌" + repeat("─", 18) + "ПРОСМОТР ЗАГРУЖЕННОГО МНОЖЕСТВА ПРАВИЛ" + repeat("─", 18) + "┐";
  EXPECT_TRUE(shows_rows(*tmux_, RowTexts{{0, title_after_load("triage.rul")}, {1, top}} +
                                     viewer_text(kTriageListing, 0)));

  // How far a page goes is the viewer's own business: the rows must show the listing from some
  // line on, down to its last line.
  tmux_->send_keys({"PgDn"});
  const auto shows_the_end = [&](const Rows& screen) {
    for (std::size_t first = 1; first < kTriageListing.size(); ++first) {
      if (first + 20 < kTriageListing.size()) continue;  // the last line would be below the rows
      bool all = true;
      for (const auto& [row, text] : viewer_text(kTriageListing, first))
        all = all && screen[row] == pad_row(text);
      if (all) return true;
    }
    return false;
  };
  EXPECT_TRUE(tmux_->wait_for(shows_the_end)) << tmux_->dump();

  tmux_->send_keys({"F10"});
  EXPECT_TRUE(tmux_->wait_for(main_menu_is_up)) << tmux_->dump();
}

// The answer menu opens two rows below the cursor after "Введите " and three columns right of it.
RowTexts question(const std::string& node) {
  const std::string left(11, ' ');
  return rows_from(2, {
                          consult_row("Для этого условия:"),
                          consult_row(" " + node),
                          consult_row("Введите"),
                          consult_row(""),
                          consult_row(left + "┌" + repeat("─", 11) + "┐"),
                          consult_row(left + "│ДА         │"),
                          consult_row(left + "│НЕТ        │"),
                          consult_row(left + "│ПОЧЕМУ     │"),
                          consult_row(left + "│КОЭФФИЦИЕНТ│"),
                          consult_row(left + "│СПРАВКА    │"),
                          consult_row(left + "└" + repeat("─", 11) + "┘"),
                          consult_row(""),
                          consult_row(""),
                          consult_row(""),
                          consult_row(""),
                      });
}

// A row of the certainty window (row 10, column 15, 8 by 38) over the consultation window.
std::string certainty_row(const std::string& text) {
  return "║" + std::string(14, ' ') + framed(text, 36, "│") + "  ║";
}

RowTexts certainty_prompt(const std::string& typed) {
  return rows_from(10, {
                           "║" + std::string(14, ' ') + "┌" + repeat("─", 36) + "┐  ║",
                           certainty_row("Введите коэффициент определенности"),
                           certainty_row("в интервале [-1.0...1.0] " + typed),
                       });
}

// Chooses КОЭФФИЦИЕНТ and types the number once the certainty window asks for it.
::testing::AssertionResult type_certainty(TmuxSession& tmux, const std::string& number) {
  choose_item(tmux, 4);
  auto shown = shows_rows(tmux, certainty_prompt("") + RowTexts{{13, certainty_row("")}});
  if (shown) type_line(tmux, number);
  return shown;
}

std::string result_menu_row(const std::string& item) {
  return consult_row("   │" + item + "│");
}

TEST_F(WholeRoad, ConsultationAnsweredWithWhyResultsAndHow) {
  ASSERT_NO_FATAL_FAILURE(load_triage());
  ASSERT_TRUE(choose_menu_item(*tmux_, 9));

  // The questions come in the order the chaining reaches the terminal nodes: for грипп its
  // simple rule (ломота в теле), then its AND rule (температура выше 38, then инфекция
  // дыхательных путей, whose simple rule asks кашель and whose AND rule asks насморк and боль
  // в горле); простуда needs nothing new; нужен врач re-evaluates грипп and asks сыпь, одышка.
  const std::string top =
      "╔" + repeat("═", 14) + "РАБОТА ЭКСПЕРТНОЙ СИСТЕМЫ" + repeat("═", 15) + "╗";
  ASSERT_TRUE(shows_rows(*tmux_, RowTexts{{1, top}} + question("ломота в теле") +
                                     RowTexts{{17, "╚" + repeat("═", 54) + "╝"}}));
  ASSERT_TRUE(type_certainty(*tmux_, "-0.4"));

  ASSERT_TRUE(shows_rows(*tmux_, question("температура выше 38")));
  choose_item(*tmux_, 1);  // ДА

  ASSERT_TRUE(shows_rows(*tmux_, question("кашель")));
  // ПОЧЕМУ walks outwards: first the rule whose premise is asked, then the rule that needs its
  // conclusion, then there is nothing more to explain and the question is simply put again.
  choose_item(*tmux_, 3);
  const RowTexts why_simple =
      rows_from(2,
                {
                    consult_row(""),
                    consult_row("ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА"),
                    consult_row("ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"),
                    consult_row(" инфекция дыхательных путей"),
                    consult_row("ПОСЫЛКА 1: кашель"),
                    consult_row("ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите."),
                    consult_row("КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.6"),
                    consult_row(""),
                }) +
      RowTexts{{24, kContinuePrompt}};
  ASSERT_TRUE(shows_rows(*tmux_, why_simple));
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(shows_rows(*tmux_, question("кашель")));
  choose_item(*tmux_, 3);
  const RowTexts why_and =
      rows_from(2,
                {
                    consult_row(""),
                    consult_row("ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:"),
                    consult_row("AND ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"),
                    consult_row(" грипп"),
                    consult_row("ПОСЫЛКА 1: температура выше 38"),
                    consult_row("ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите."),
                    consult_row("ПОСЫЛКА 2: инфекция дыхательных путей"),
                    consult_row("ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите."),
                    consult_row("КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.8"),
                    consult_row(""),
                }) +
      RowTexts{{24, kContinuePrompt}};
  ASSERT_TRUE(shows_rows(*tmux_, why_and));
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(shows_rows(*tmux_, question("кашель")));
  choose_item(*tmux_, 3);  // nothing left to explain: no explanation, no ENTER prompt

  // A certainty outside [-1, 1] is refused and the same question stays open.
  ASSERT_TRUE(type_certainty(*tmux_, "1.5"));
  const RowTexts refused =
      certainty_prompt("1.5") + rows_from(13, {
                                                  certainty_row("Заданный коэффициент не входит"),
                                                  certainty_row("в допустимые границы интервала"),
                                                  certainty_row("  нажмите ENTER"),
                                              });
  ASSERT_TRUE(shows_rows(*tmux_, refused));
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(shows_rows(*tmux_, question("кашель")));
  ASSERT_TRUE(type_certainty(*tmux_, "0.5"));

  ASSERT_TRUE(shows_rows(*tmux_, question("насморк")));
  choose_item(*tmux_, 1);  // ДА
  ASSERT_TRUE(shows_rows(*tmux_, question("боль в горле")));
  choose_item(*tmux_, 1);  // ДА
  ASSERT_TRUE(shows_rows(*tmux_, question("сыпь")));
  choose_item(*tmux_, 2);  // НЕТ
  ASSERT_TRUE(shows_rows(*tmux_, question("одышка")));
  choose_item(*tmux_, 2);  // НЕТ

  // By hand, with the answers ломота -0.4, температура 1, кашель 0.5, насморк 1, боль в горле 1,
  // сыпь -1, одышка -1:
  //   инфекция: simple rule 0.6 x 0.5 = 0.3; AND rule: min(round 1, round 1) x 0.7 = 0.7;
  //             combined 0.3 + 0.7 - 0.21 = 0.79.
  //   грипп: simple rule 0.5 x -0.4 = -0.2 (reversible); AND rule min(round 1, round 0.79 = 1)
  //          x 0.8 = 0.8; opposite signs: (-0.2 + 0.8) / (1 - 0.2) = 0.75.
  //   простуда: AND with NOT температура: min(round -1, round 0.79) = -1, x 0.7, reversible: -0.7.
  //   нужен врач: simple rule (not reversible) 0.6 x 0.75 = 0.45; OR rule min(-1, -1) = -1 is
  //               evidence against a non-reversible rule: 0; combined 0.45.
  const RowTexts result_menu = rows_from(13, {
                                                 consult_row("   ┌───────┐"),
                                                 result_menu_row("ДАЛЬШЕ "),
                                                 result_menu_row("КАК    "),
                                                 result_menu_row("СПРАВКА"),
                                                 consult_row("   └───────┘"),
                                             });
  const RowTexts first_result = rows_from(8,
                                          {
                                              consult_row(""),
                                              consult_row("Для этой гипотезы:"),
                                              consult_row(" грипп"),
                                              consult_row("Коэффициент определенности равен: 0.75"),
                                              consult_row(""),
                                          }) +
                                result_menu;
  ASSERT_TRUE(shows_rows(*tmux_, first_result));
  choose_item(*tmux_, 1);  // ДАЛЬШЕ
  const RowTexts second_result =
      rows_from(14, {
                        consult_row("Для этой гипотезы:"),
                        consult_row(" простуда"),
                        consult_row("Коэффициент определенности равен: -0.7"),
                        consult_row(""),
                        consult_row("   ┌───────┐"),
                    });
  ASSERT_TRUE(shows_rows(*tmux_, second_result));
  choose_item(*tmux_, 1);  // ДАЛЬШЕ

  // The third result scrolls the window; the menu is kept on the screen.
  const RowTexts third_result =
      rows_from(8, {
                       consult_row("Коэффициент определенности равен: 0.75"),
                       consult_row(""),
                       consult_row(""),
                       consult_row("Для этой гипотезы:"),
                       consult_row(" простуда"),
                       consult_row("Коэффициент определенности равен: -0.7"),
                       consult_row(""),
                       consult_row(""),
                       consult_row("Для этой гипотезы:"),
                       consult_row(" нужен врач"),
                       consult_row("Коэффициент определенности равен: 0.45"),
                       consult_row(""),
                       consult_row("   ┌───────┐"),
                       "╚═══│ДАЛЬШЕ │" + repeat("═", 42) + "╝",
                       "    │КАК    │",
                       "    │СПРАВКА│",
                   });
  ASSERT_TRUE(shows_rows(*tmux_, third_result));

  // КАК: the conclusions of the rules, latest first, in the node picker.
  choose_item(*tmux_, 2);
  const auto picker_row = [](const std::string& consult_text, const std::string& item) {
    return pad_row("║" + consult_text, 52) + framed(item, 26);
  };
  const RowTexts node_picker =
      rows_from(2, {
                       pad_row("║Для этого условия:", 52) + "╔═════ ВЫБЕРИТЕ УЗЕЛ ══════╗",
                       picker_row(" одышка", "нужен врач"),
                       picker_row("Введите", "простуда"),
                       picker_row("", "грипп"),
                       picker_row("", "инфекция дыхательных путей"),
                   });
  ASSERT_TRUE(shows_rows(*tmux_, node_picker));
  choose_item(*tmux_, 1);

  // Each rule application that gave нужен врач a value, one after another on ENTER.
  const std::string how_prompt = std::string(12, ' ') + "нажмите ENTER для продолжения";
  const RowTexts how_simple =
      rows_from(8,
                {
                    consult_row("ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:"),
                    consult_row(""),
                    consult_row(" ВЫВЕДЕНО: нужен врач"),
                    consult_row(" ИСПОЛЬЗОВАЛАСЬ  простая импликация"),
                    consult_row(" ПОСЫЛКОЙ 1 БЫЛО: (грипп)"),
                    consult_row(" ПОСЫЛКОЙ 2 БЫЛО: (empty)"),
                    consult_row("К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0.45"),
                    consult_row(""),
                    consult_row(""),
                }) +
      RowTexts{{24, how_prompt}};
  ASSERT_TRUE(shows_rows(*tmux_, how_simple));
  tmux_->send_keys({"Enter"});
  const std::vector<std::string> or_block = {
      consult_row(" ВЫВЕДЕНО: нужен врач"),
      consult_row(" ИСПОЛЬЗОВАЛАСЬ  импликация типа ИЛИ"),
      consult_row(" ПОСЫЛКОЙ 1 БЫЛО: (сыпь)"),
      consult_row(" ПОСЫЛКОЙ 2 БЫЛО: (одышка)"),
      consult_row("К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0"),
  };
  const RowTexts how_or = rows_from(14, or_block) + rows_from(19, {
                                                                      consult_row(""),
                                                                      consult_row(""),
                                                                  });
  ASSERT_TRUE(shows_rows(*tmux_, how_or));
  tmux_->send_keys({"Enter"});
  // The blocks are done: the result menu comes back under them.
  const RowTexts how_done =
      rows_from(12, or_block) + rows_from(20, {
                                                  consult_row("   ┌───────┐"),
                                                  "╚═══│ДАЛЬШЕ │" + repeat("═", 42) + "╝",
                                              });
  ASSERT_TRUE(shows_rows(*tmux_, how_done));
  choose_item(*tmux_, 1);  // ДАЛЬШЕ after the last result: back to the main menu
  ASSERT_TRUE(tmux_->wait_for([](const Rows& rows) {
    return main_menu_is_up(rows) && rows[0] == pad_row(title_after_load("triage.rul"));
  })) << tmux_->dump();
}

// What one window of the rule entry shows: lines from its first text row on; a line past the last
// row scrolls the window up.
class WindowLines {
 public:
  explicit WindowLines(int rows) : rows_(rows) {}
  WindowLines& line(const std::string& text) {
    lines_.push_back(text);
    if (static_cast<int>(lines_.size()) > rows_) lines_.erase(lines_.begin());
    return *this;
  }
  // More text on the last line, such as the echo of a yes/no answer.
  WindowLines& echo(const std::string& text) {
    lines_.back() += text;
    return *this;
  }
  std::string at(int row) const {
    return row < static_cast<int>(lines_.size()) ? lines_[static_cast<std::size_t>(row)] : "";
  }

 private:
  int rows_;
  std::vector<std::string> lines_;
};

const std::string kEntryHint = " Введите и нажмите ENTER";

// The four windows of the rule entry as the dialogs fill them, with the yes/no pop-up when one is
// open. The pop-up's place is given by hand: on the question's row, three columns right of the
// question, moved left or up where it would leave the screen.
struct EntryScreen {
  WindowLines collection{9};
  WindowLines rules{13};
  WindowLines nodes{10};
  WindowLines definitions{6};
  struct Popup {
    int row, col;
  };
  std::optional<Popup> popup;

  RowTexts rows() const {
    const auto left = [&](const WindowLines& w, int row) { return framed(w.at(row), 33); };
    const auto right = [&](const WindowLines& w, int row) { return framed(w.at(row), 43); };
    const std::string left_bottom = "╚" + repeat("═", 33) + "╝";
    const std::string right_bottom = "╚" + repeat("═", 43) + "╝";
    std::vector<std::string> rows = {
        main_menu_rows()[0],
        "╔════СБОР ПРАВИЛ И ОПРЕДЕЛЕНИЙ════╗╔═════════ЗАДАНИЕ ПРАВИЛ-ИМПЛИКАЦИЙ═════════╗"};
    for (int r = 0; r < 9; ++r) rows.push_back(left(collection, r) + right(rules, r));
    rows.push_back(left_bottom + right(rules, 9));
    rows.push_back("╔══════════ЗАДАНИЕ УЗЛОВ══════════╗" + right(rules, 10));
    rows.push_back(left(nodes, 0) + right(rules, 11));
    rows.push_back(left(nodes, 1) + right(rules, 12));
    rows.push_back(left(nodes, 2) + right_bottom);
    rows.push_back(left(nodes, 3) + "╔════════════ЗАДАНИЕ ОПРЕДЕЛЕНИЙ════════════╗");
    for (int r = 0; r < 6; ++r) rows.push_back(left(nodes, 4 + r) + right(definitions, r));
    rows.push_back(left_bottom + right_bottom);
    // The bottom line: the menu hint while a pop-up is open, else the hint of the entry.
    rows.push_back(popup ? main_menu_rows()[24] : kEntryHint);
    if (popup) {
      const std::vector<std::string> box = {"┌───────┐", "│  Да   │", "│  Нет  │", "└───────┘"};
      for (int i = 0; i < 4; ++i) {
        auto& row = rows[static_cast<std::size_t>(popup->row + i)];
        row = overlay(row, popup->col, box[static_cast<std::size_t>(i)]);
      }
    }
    return rows_from(0, rows);
  }
};

// Chooses Да or Нет in the open pop-up, which closes.
void answer(TmuxSession& tmux, EntryScreen& screen, bool yes) {
  choose_item(tmux, yes ? 1 : 2);
  screen.popup.reset();
}

TEST_F(WholeRoad, RulesEnteredSavedReloadedListedAndTheProgramLeft) {
  EntryScreen s;
  ASSERT_TRUE(choose_menu_item(*tmux_, 4));
  s.collection.line("").line("  Нужны ли простые").line("правила-импликации?");
  s.popup = {{4, 23}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));

  // A simple rule: стук "тук" gives поломка, reversible, 0.7.
  answer(*tmux_, s, true);
  s.collection.echo(" Да");
  s.rules.line("").line("    ЗАДАНИЕ ПРОСТОГО ПРАВИЛА-ИМПЛИКАЦИИ");
  s.rules.line("Что может быть выведено из этой импликации?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "поломка");
  s.rules.line("поломка").line(" Что утверждается в посылке").line("(положительная форма)?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "стук \"тук\"");
  s.rules.echo("  стук \"тук\"").line("Должно ли условие отрицаться NOT ?");
  s.popup = {{8, 71}};  // three columns right of the question would pass the screen's edge
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.rules.echo(" Нет").line("Правило обратимо или нет ?");
  s.popup = {{9, 65}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, true);
  s.rules.echo(" Да").line("Каков коэффициент определенности").line("диапазон [0-1]?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "0.7");
  s.rules.echo(" 0.7").line("   Еще элементы этого типа?");
  s.popup = {{12, 66}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.rules.echo(" Нет");
  s.collection.line("  Нужны ли правила-").line("импликации AND?");
  s.popup = {{6, 19}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));

  // An AND rule: дым and not запах give поломка, not reversible, 0.9. The rule window keeps the
  // simple rule above and scrolls; a typed line that starts past the window's edge goes on the
  // next row.
  answer(*tmux_, s, true);
  s.collection.echo(" Да");
  s.rules.line("   ЗАДАНИЕ ПРАВИЛА-ИМПЛИКАЦИИ С AND")
      .line("Что может быть выведено из этой импликации?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "поломка");
  s.rules.line("поломка").line("Что утверждается в первом условии посылки?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "дым");
  s.rules.line("дым").line("Должно ли условие отрицаться NOT ?");
  s.popup = {{14, 71}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.rules.echo(" Нет").line("Что утверждается во втором условии посылки?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "запах");
  s.rules.line("запах").line("Должно ли условие отрицаться NOT ?");
  s.popup = {{14, 71}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, true);
  s.rules.echo(" Да").line("Правило обратимо или нет?");
  s.popup = {{14, 64}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.rules.echo(" Нет").line("Каков коэффициент определенности").line("диапазон [0-1]?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "0.9");
  s.rules.echo(" 0.9").line("   Еще элементы этого типа?");
  s.popup = {{14, 66}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.rules.echo(" Нет");

  // No OR rules, no relational rules; one definition.
  s.collection.line("  Нужны ли правила-").line("импликации OR?");
  s.popup = {{8, 18}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.collection.echo(" Нет").line("  Нужны ли правила в виде").line("реляционных выражений?");
  s.popup = {{10, 26}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.collection.echo(" Нет").line("Хотите ли Вы задать формулы?");
  s.popup = {{10, 32}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, true);
  s.collection.echo(" Да").line("");
  s.definitions.line("")
      .line("   ФОРМУЛИРОВКА ОПРЕДЕЛЕНИЯ ОБЩЕЙ ЦЕЛИ")
      .line("Каково имя определяемой переменной?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "v");
  s.definitions.echo("  v").line("").line("Каковы выражения, определяющие переменную?");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "s/t");
  s.definitions.line("s/t").line("   Еще элементы этого типа?");
  s.popup = {{21, 66}};  // moved up: a pop-up on the last rows would leave the screen
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.definitions.echo(" Нет");

  // Three terminal nodes and one hypothesis.
  s.nodes.line("").line("ЗАДАНИЕ КОНЦЕВЫХ УЗЛОВ ДЛЯ ЭТОГО").line("        НАБОРА ПРАВИЛ");
  const std::vector<std::string> terminals = {"стук \"тук\"", "дым", "запах"};
  for (std::size_t i = 0; i < terminals.size(); ++i) {
    s.nodes.line("Введите текст для концевого узла:");
    ASSERT_TRUE(shows_rows(*tmux_, s.rows())) << "terminal node " << i;
    type_line(*tmux_, terminals[i]);
    s.nodes.line(terminals[i]).line("   Еще элементы этого типа?");
    s.popup = {{i < 2 ? 18 + 3 * static_cast<int>(i) : 21, 31}};
    ASSERT_TRUE(shows_rows(*tmux_, s.rows())) << "terminal node " << i;
    const bool more = i + 1 < terminals.size();
    answer(*tmux_, s, more);
    s.nodes.echo(more ? " Да" : " Нет");
  }
  s.nodes.line("ЗАДАНИЕ ГИПОТЕТИЧЕСКИХ УЗЛОВ ").line("        ДЛЯ НАБОРА ПРАВИЛ");
  s.nodes.line("Введите строку для определения").line("гипотетического узла:");
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  type_line(*tmux_, "поломка");
  s.nodes.echo(" поломка").line("   Еще элементы этого типа?");
  s.popup = {{21, 31}};
  ASSERT_TRUE(shows_rows(*tmux_, s.rows()));
  answer(*tmux_, s, false);
  s.nodes.echo(" Нет");

  // The closing notice over the dialogs, and the ENTER prompt.
  RowTexts notice = s.rows();
  const std::vector<std::string> notice_lines = {
      "╔" + repeat("═", 52) + "╗",
      framed("", 52),
      framed("  Для того, чтобы сделать правила постоянными,", 52),
      framed("     сохраните их в файле (см.главное меню).", 52),
      framed("", 52),
      framed("  Правила могут быть изменены после сохранения,", 52),
      framed("используя функцию редактирования (см.главное меню).", 52),
      framed("", 52),
      framed("", 52),
      "╚" + repeat("═", 52) + "╝",
  };
  for (std::size_t i = 0; i < notice_lines.size(); ++i)
    notice[4 + i].second = overlay(notice[4 + i].second, 7, notice_lines[i]);
  notice[24].second = kContinuePrompt;
  ASSERT_TRUE(shows_rows(*tmux_, notice));
  tmux_->send_keys({"Enter"});

  // Saved under a typed name: the file is that name with .rul, in CP866 with CR LF, its facts
  // grouped by kind in the store's order.
  ASSERT_TRUE(choose_menu_item(*tmux_, 6));
  const std::string margin(16, ' ');
  const auto name_row = [&](const std::string& text) { return margin + framed(text, 46); };
  const RowTexts name_dialog =
      rows_from(7, {
                       margin + "╔" + repeat("═", 14) + "ЗАДАЙТЕ ИМЯ ФАЙЛА" + repeat("═", 15) + "╗",
                       name_row(""),
                       name_row("  Введите имя файла для этого набора правил"),
                       name_row(""),
                       name_row("          Не используйте расширение"),
                   });
  ASSERT_TRUE(shows_rows(*tmux_, name_dialog + RowTexts{{12, name_row("")}}));
  tmux_->send_text("авария");
  ASSERT_TRUE(shows_rows(*tmux_, name_dialog + RowTexts{{12, name_row("  авария")}}));
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(tmux_->wait_for([](const Rows& rows) {
    return main_menu_is_up(rows) && rows[0] == main_menu_rows()[0];
  })) << tmux_->dump();

  std::string expected;
  for (const char* line : {
           R"(define("v","s/t"))",
           R"(hypotesis_node("поломка"))",
           R"(vur("s","д","поломка","pos","стук \"тук\"","empty","empty",0.7))",
           R"(vur("a","н","поломка","pos","дым","neg","запах",0.9))",
           R"(terminal_node("стук \"тук\""))",
           R"(terminal_node("дым"))",
           R"(terminal_node("запах"))",
       })
    expected += cp866::from_utf8(line) + "\r\n";
  const fs::path saved = tmux_->dir() / "авария.rul";
  EXPECT_EQ(file_bytes(saved), expected);

  // Loaded back from the picker, which lists the one rule file, and listed.
  ASSERT_TRUE(choose_menu_item(*tmux_, 3));
  ASSERT_TRUE(
      shows_rows(*tmux_, rows_from(10, {
                                           std::string(15, ' ') + "╔═ВЫБЕРИТЕ НАБОР ПРАВИЛ══╗",
                                           std::string(15, ' ') + framed("авария.rul", 24),
                                           std::string(15, ' ') + framed("", 24),
                                       })));
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(shows_rows(*tmux_, {{0, title_after_load("авария.rul")}}));
  ASSERT_TRUE(choose_menu_item(*tmux_, 5));
  EXPECT_TRUE(shows_rows(*tmux_, viewer_text(
                                     {
                                         "ПРАВИЛО (обратимое) коэффициент определенности: 0.7",
                                         "       ЕСЛИ стук \"тук\" ",
                                         "       ТО   поломка",
                                         "ПРАВИЛО (необратимое) коэффициент определенности: 0.9",
                                         "       ЕСЛИ дым ",
                                         "       И запах ОТРИЦАЕТСЯ ",
                                         "       ТО   поломка",
                                         "ОБЩАЯ ЦЕЛЬ (переменная:v,выражение:s/t)",
                                         "ФАКТ (стук \"тук\").",
                                         "ФАКТ (дым).",
                                         "ФАКТ (запах).",
                                         "ГИПОТЕЗА (поломка).",
                                     },
                                     0)));
  tmux_->send_keys({"F10"});

  // ESC in the main menu ends the program normally; the load and the listing wrote nothing, and
  // the listing's temporary file is gone.
  ASSERT_TRUE(tmux_->wait_for([](const Rows& rows) {
    return main_menu_is_up(rows) && rows[0] == pad_row(title_after_load("авария.rul"));
  })) << tmux_->dump();
  tmux_->send_keys({"Escape"});
  const auto exit = tmux_->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux_->dump();
  EXPECT_EQ(exit->status, 0);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(tmux_->dir()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"авария.rul"});
  EXPECT_EQ(file_bytes(saved), expected);
}

}  // namespace
}  // namespace vur::e2e
