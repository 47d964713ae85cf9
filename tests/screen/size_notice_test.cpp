/*
 * Drives a SizeNotice by keys and compares the rows it lays out for a given terminal size. The
 * notice either shows its plain message or has a question about unsaved rules open with one answer
 * chosen. on_key moves between the two, asking a callback whether rules are unsaved, and returns
 * Step::leave when the user may go; rows shows the present state and reset returns to the plain
 * message.
 */
#include "screen/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/scripted_terminal.h"

namespace vur {
namespace {

using Piece = SizeNotice::Piece;
using Row = SizeNotice::Row;
using Step = SizeNotice::Step;

std::wstring text_of(const Row& row) {
  std::wstring text;
  for (const auto& piece : row) text += piece.text;
  return text;
}

// Empty rows are kept, so the indexes match those of rows().
std::vector<std::wstring> texts(const SizeNotice& notice, int cols, int lines) {
  std::vector<std::wstring> out;
  for (const auto& row : notice.rows(cols, lines)) out.push_back(text_of(row));
  return out;
}

// The keys one after another; the step of the last one, and whether unsaved rules were asked
// about.
struct Outcome {
  Step step = Step::stay;
  // Set when the callback runs, whatever it answers.
  bool asked_unsaved = false;
  bool asking = false;
};

Outcome press(const std::vector<std::string>& keys, bool unsaved) {
  SizeNotice notice;
  Outcome outcome;
  for (const auto& key : keys) {
    outcome.step = notice.on_key(key, [&] {
      outcome.asked_unsaved = true;
      return unsaved;
    });
    // Stops at the first leave, so later keys cannot overwrite its step.
    if (outcome.step == Step::leave) break;
  }
  outcome.asking = notice.asking();
  return outcome;
}

TEST(SizeNotice, SaysWhatIsNeededAndHowToLeave) {
  SizeNotice notice;
  EXPECT_EQ(texts(notice, 80, 24),
            (std::vector<std::wstring>{L"Окно терминала должно быть не меньше 80x25 (сейчас 80x24)",
                                       L"", L"выход:ESC"}));
  // A narrow window gets the text in lines it can show, broken at blanks.
  EXPECT_EQ(texts(notice, 30, 20),
            (std::vector<std::wstring>{L"Окно терминала должно быть не",
                                       L"меньше 80x25 (сейчас 30x20)", L"", L"выход:ESC"}));
}

TEST(SizeNotice, EscLeavesAtOnceWithoutUnsavedRules) {
  // Had one of the first three keys left, press would have stopped before ESC and nothing would
  // have been asked.
  const Outcome outcome = press({"a", keys::kEnter, keys::kDown, keys::kEsc}, false);
  EXPECT_EQ(outcome.step, Step::leave);
  EXPECT_TRUE(outcome.asked_unsaved);
  // Other keys do nothing, and do not ask.
  EXPECT_EQ(press({"a", keys::kEnter, keys::f(10), keys::kCtrlC}, true).asked_unsaved, false);
}

TEST(SizeNotice, WithUnsavedRulesEscAsksFirst) {
  SizeNotice notice;
  EXPECT_EQ(notice.on_key(keys::kEsc, [] { return true; }), Step::stay);
  const auto rows = notice.rows(80, 24);
  // Stops the test if rows are lacking, since the checks below index up to row 4.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(text_of(rows[2]), L"Правила не сохранены. Продолжить без сохранения?");
  EXPECT_EQ(text_of(rows[3]), L"");
  // The answers of the Да/Нет pop-up, Да chosen first as there.
  EXPECT_EQ(rows[4], (Row{Piece{L"  Да   ", true}, Piece{L" "}, Piece{L"  Нет  ", false}}));
  notice.on_key(keys::kRight, [] { return true; });
  EXPECT_EQ(notice.rows(80, 24)[4],
            (Row{Piece{L"  Да   ", false}, Piece{L" "}, Piece{L"  Нет  ", true}}));
  // The question fits a narrow window too.
  EXPECT_EQ(texts(notice, 30, 20)[3], L"Правила не сохранены.");
  // At 30 columns the message takes rows 0 and 1 and a blank row 2, so the 48 characters of the
  // question are split over rows 3 and 4.
  EXPECT_EQ(texts(notice, 30, 20)[4], L"Продолжить без сохранения?");
}

TEST(SizeNotice, AnswersToTheQuestion) {
  using namespace keys;
  // Each key list begins with ESC, which opens the question with Да chosen; the remaining keys act
  // on it. Three ESC in a row open it, refuse, and open it again, hence stay with asking true.
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    Step step;
    bool asking;
  };
  const Case cases[] = {
      {"ENTER on Да leaves", {kEsc, kEnter}, Step::leave, false},
      {"F10 on Да leaves", {kEsc, f(10)}, Step::leave, false},
      {"Нет stays, at the notice again", {kEsc, kDown, kEnter}, Step::stay, false},
      {"Right, Left and ENTER leave", {kEsc, kRight, kLeft, kEnter}, Step::leave, false},
      {"End, Home and ENTER leave", {kEsc, kEnd, kHome, kEnter}, Step::leave, false},
      {"PgDn and ENTER stay", {kEsc, kPgDn, kEnter}, Step::stay, false},
      {"Up on Нет goes back to Да", {kEsc, kDown, kUp, kEnter}, Step::leave, false},
      {"ESC at the question is Нет", {kEsc, kEsc}, Step::stay, false},
      {"after Нет, ESC asks again", {kEsc, kEsc, kEsc}, Step::stay, true},
      {"and Да then leaves", {kEsc, kEsc, kEsc, kEnter}, Step::leave, false},
      {"other keys leave the question open", {kEsc, "a", kCtrlC, kTab}, Step::stay, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = press(c.keys, true);
    EXPECT_EQ(outcome.step, c.step);
    // Tells the two kinds of stay apart: refused and back at the notice, or the question still
    // open.
    EXPECT_EQ(outcome.asking, c.asking);
  }
}

TEST(SizeNotice, ResetDropsAnOpenQuestion) {
  SizeNotice notice;
  notice.on_key(keys::kEsc, [] { return true; });
  // Moves the choice to Нет, so that reset has a choice to drop as well as a question.
  notice.on_key(keys::kDown, [] { return true; });
  notice.reset();
  EXPECT_EQ(texts(notice, 80, 24).back(), L"выход:ESC");
  // Asked again, Да is chosen first again.
  notice.on_key(keys::kEsc, [] { return true; });
  // ENTER leaves only with Да chosen; a choice of Нет surviving the reset would give stay.
  EXPECT_EQ(notice.on_key(keys::kEnter, [] { return true; }), Step::leave);
}

}  // namespace
}  // namespace vur
