/*
 * Builds the whole window layout on a test rig and compares the resulting character grid with a
 * table of expected windows. Geometry and colours are read from the console, while frames and
 * blanks are read from the drawn cells, so both the window records and the drawing are covered.
 * Further tests check which window wins where several overlap, and how the title line is written,
 * replaced by a report and written again.
 */
#include "screen/layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::attr_at;
using test::cells_text;
using test::pad;
using test::Rig;

using test::repeat;

// One expected window. Row, column, height and width describe the outer rectangle, so a framed
// window has two rows and two columns less for its text.
struct LayoutWindow {
  const char* name;
  int number;
  std::uint8_t screen_attr;
  std::uint8_t frame_attr;
  const char* title;  // UTF-8
  int row, col, height, width;
  const char* top_line;  // the top frame line, or nullptr without a frame
};

// The screen layout, window by window, in creation order.
const LayoutWindow kLayout[] = {
    {"screen", 3, 0x07, 0, "", 0, 0, 24, 80, nullptr},
    {"certainty", 2, 0x70, 0x7F, "", 10, 15, 8, 38, "┌────────────────────────────────────┐"},
    {"main", 1, 0x34, 0, "", 1, 0, 23, 80, nullptr},
    {"status", 8, 0x1E, 0, "", 24, 0, 1, 80, nullptr},
    {"prompt_status", 26, 0x1E, 0, "", 24, 0, 1, 80, nullptr},
    {"title", 11, 0x1E, 0, "", 0, 0, 1, 80, nullptr},
    {"rule_entry", 23, 0x70, 0x74, "ЗАДАНИЕ ПРАВИЛ-ИМПЛИКАЦИЙ", 1, 35, 15, 45,
     "╔═════════ЗАДАНИЕ ПРАВИЛ-ИМПЛИКАЦИЙ═════════╗"},
    {"definition_entry", 24, 0x70, 0x7E, "ЗАДАНИЕ ОПРЕДЕЛЕНИЙ", 16, 35, 8, 45,
     "╔════════════ЗАДАНИЕ ОПРЕДЕЛЕНИЙ════════════╗"},
    {"collection", 20, 0x70, 0x7F, "СБОР ПРАВИЛ И ОПРЕДЕЛЕНИЙ", 1, 0, 11, 35,
     "╔════СБОР ПРАВИЛ И ОПРЕДЕЛЕНИЙ════╗"},
    {"node_entry", 22, 0x70, 0x70, "ЗАДАНИЕ УЗЛОВ", 12, 0, 12, 35,
     "╔══════════ЗАДАНИЕ УЗЛОВ══════════╗"},
    {"consultation", 10, 0x70, 0x74, "РАБОТА ЭКСПЕРТНОЙ СИСТЕМЫ", 1, 0, 17, 56,
     "╔══════════════РАБОТА ЭКСПЕРТНОЙ СИСТЕМЫ═══════════════╗"},
    {"results", 12, 0x70, 0x7A, "РЕЗУЛЬТАТЫ РАБОТЫ ЭС", 7, 0, 15, 56,
     "╔═════════════════РЕЗУЛЬТАТЫ РАБОТЫ ЭС═════════════════╗"},
    {"notice", 25, 0x1E, 0x1E, "", 4, 7, 10, 54,
     "╔════════════════════════════════════════════════════╗"},
};

// Selecting a window has to bring it to the front: certainty is created before main, which covers
// its whole area, yet its frame must be visible here. A fresh rig for each window keeps earlier
// selections from changing the stacking.
TEST(Layout, EveryWindowHasItsPlaceColoursFrameAndTitle) {
  for (const LayoutWindow& w : kLayout) {
    SCOPED_TRACE(w.name);
    Rig rig;
    create_layout(rig.console);
    rig.console.select_window(w.number);
    const WindowGeometry geo = rig.console.window_geometry();
    EXPECT_EQ(geo.number, w.number);
    EXPECT_EQ(geo.screen_attr, w.screen_attr);
    EXPECT_EQ(geo.frame_attr, w.frame_attr);
    EXPECT_EQ(geo.title, test::cp(w.title));
    EXPECT_EQ(std::tie(geo.row, geo.col, geo.height, geo.width),
              std::tie(w.row, w.col, w.height, w.width));

    const ScreenGrid& g = rig.grid();
    // The last row and column are inclusive: for certainty 10 + 8 - 1 = 17 and 15 + 38 - 1 = 52.
    const int bottom = w.row + w.height - 1;
    const int right = w.col + w.width - 1;
    // Without a frame the whole rectangle must be blank; the colour is sampled in its first and
    // last columns.
    if (w.top_line == nullptr) {
      for (int r = w.row; r <= bottom; ++r) {
        EXPECT_EQ(cells_text(g, r, w.col, w.width), pad("", w.width)) << r;
        EXPECT_EQ(attr_at(g, r, w.col), w.screen_attr) << r;
        EXPECT_EQ(attr_at(g, r, right), w.screen_attr) << r;
      }
      continue;
    }
    // The corner of the expected top line tells which line style the sides and the bottom must
    // have.
    const bool double_frame = std::string(w.top_line).starts_with("╔");
    const std::string side = double_frame ? "║" : "│";
    const std::string bottom_line =
        double_frame ? "╚" + repeat("═", w.width - 2) + "╝" : "└" + repeat("─", w.width - 2) + "┘";
    EXPECT_EQ(cells_text(g, w.row, w.col, w.width), w.top_line);
    for (int r = w.row + 1; r < bottom; ++r)
      EXPECT_EQ(cells_text(g, r, w.col, w.width), side + pad("", w.width - 2) + side) << r;
    EXPECT_EQ(cells_text(g, bottom, w.col, w.width), bottom_line);
    for (int c = w.col; c <= right; ++c) {
      EXPECT_EQ(attr_at(g, w.row, c), w.frame_attr) << c;
      EXPECT_EQ(attr_at(g, bottom, c), w.frame_attr) << c;
    }
    // The two colours must meet exactly at the frame: the outer columns carry the frame colour,
    // and the columns next to them already carry the window's own.
    for (int r = w.row + 1; r < bottom; ++r) {
      EXPECT_EQ(attr_at(g, r, w.col), w.frame_attr) << r;
      EXPECT_EQ(attr_at(g, r, w.col + 1), w.screen_attr) << r;
      EXPECT_EQ(attr_at(g, r, right - 1), w.screen_attr) << r;
      EXPECT_EQ(attr_at(g, r, right), w.frame_attr) << r;
    }
  }
}

TEST(Layout, LaterWindowsLieOnTopOfEarlierOnes) {
  Rig rig;
  create_layout(rig.console);
  // One window for each row of kLayout; the one created last stays current.
  EXPECT_EQ(rig.console.window_count(), 13);
  EXPECT_EQ(rig.console.current_window(), win::notice);
  const ScreenGrid& g = rig.grid();
  struct Spot {
    int row, col;
    const char* glyph;
    std::uint8_t attr;
    const char* what;
  };
  // Each spot is chosen where the stacking order decides the result. Consultation spans columns 0
  // to 55 and rule entry starts at column 35, so the corner at (1, 55) shows that the later
  // consultation lies on top. Results ends at row 21, which leaves rows 22 and 23 of node entry
  // visible.
  const Spot spots[] = {
      {0, 0, " ", 0x1E, "title over screen"},
      {24, 40, " ", 0x1E, "status line"},
      {1, 0, "╔", 0x74, "consultation over collection and main"},
      {7, 0, "╔", 0x7A, "results over consultation"},
      {22, 0, "║", 0x70, "node entry below the results"},
      {23, 0, "╚", 0x70, "node entry's bottom"},
      {1, 79, "╗", 0x74, "rule entry at the right"},
      {1, 55, "╗", 0x74, "consultation over rule entry"},
      {16, 79, "╗", 0x7E, "definition entry"},
      {22, 40, " ", 0x70, "inside definition entry"},
      {4, 7, "╔", 0x1E, "notice on top"},
      {13, 60, "╝", 0x1E, "notice's far corner"},
      {8, 30, " ", 0x1E, "inside notice"},
      {12, 20, " ", 0x1E, "notice over the node entry frame"},
      {14, 20, " ", 0x70, "results inside"},
  };
  for (const Spot& c : spots) {
    EXPECT_EQ(cells_text(g, c.row, c.col, 1), c.glyph) << c.what;
    EXPECT_EQ(attr_at(g, c.row, c.col), c.attr) << c.what;
  }
}

TEST(Layout, TitleLineWordsBeginInColumn29) {
  // Three tabs lead to column 24 with stops every 8 columns, and five blanks more give column 29.
  EXPECT_EQ(title_line(), "\t\t\t     " + test::cp("ЭКСПЕРТНАЯ ОБОЛОЧКА VUR") + "    ");
  Rig rig;
  create_layout(rig.console);
  write_title_line(rig.console);
  EXPECT_EQ(rig.console.current_window(), win::title);
  EXPECT_EQ(rig.row(0), pad(repeat(" ", 29) + "ЭКСПЕРТНАЯ ОБОЛОЧКА VUR"));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(attr_at(rig.grid(), 0, c), 0x1E) << c;
}

TEST(Layout, AReportReplacesTheTitleLineAndKeepsTheCurrentWindow) {
  Rig rig;
  create_layout(rig.console);
  write_title_line(rig.console);
  // Writing the title line leaves the title window current, so another one is selected first;
  // otherwise the check that the report restores the caller's window would prove nothing.
  rig.console.select_window(win::consultation);
  report_on_title_line(rig.console, "Загружено из файла a.rul"_cp);
  // The report starts in column 0 and the rest of the row is blank, so nothing of the longer title
  // line may remain behind it.
  EXPECT_EQ(rig.row(0), pad("Загружено из файла a.rul"));
  EXPECT_EQ(rig.console.current_window(), win::consultation);
  // The title line is written again over a report.
  write_title_line(rig.console);
  EXPECT_EQ(rig.row(0), pad(repeat(" ", 29) + "ЭКСПЕРТНАЯ ОБОЛОЧКА VUR"));
}

}  // namespace
}  // namespace vur
