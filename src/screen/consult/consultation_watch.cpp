#include "screen/consult/consultation_watch.h"

#include <string>
#include <utility>

#include "platform/cp866.h"
#include "screen/layout.h"
#include "screen/yes_no_popup.h"

namespace vur {

namespace {
constexpr std::uint8_t kEscKey = 27;
constexpr std::uint8_t kCtrlCKey = 3;
constexpr int kStopHintColumn = 66;

// The bottom line while the work goes on (CP866, 80 columns).
std::string busy_line_text(std::size_t rule_evaluations) {
  std::string line =
      " Идет поиск решения. Вычислено правил: "_cp + std::to_string(rule_evaluations);
  line.resize(kStopHintColumn, ' ');
  line += "прервать:ESC"_cp;
  line.resize(kScreenCols, ' ');
  return line;
}
}  // namespace

WatchSettings WatchSettings::of_machine() {
  return WatchSettings{[] { return WatchClock::now(); }, read_memory_use,
                       memory_limit_of_machine()};
}

ConsultationWatch::ConsultationWatch(Console& console, WatchSettings settings)
    : console_(console), settings_(std::move(settings)) {
  quiet_since_ = last_look_ = settings_.now();
}

void ConsultationWatch::count(std::size_t rule_evaluations) {
  // Each hypothesis is a new call of the engine, whose count starts again.
  if (rule_evaluations <= in_this_call_) earlier_calls_ += in_this_call_;
  in_this_call_ = rule_evaluations;
}

void ConsultationWatch::progress(std::size_t rule_evaluations) {
  count(rule_evaluations);
  const WatchClock::time_point now = settings_.now();
  if (now - last_look_ < kLookInterval) return;
  last_look_ = now;
  console_.check_closed();
  if (exceeds(settings_.memory_use(), settings_.memory_limit)) throw MemoryLimitReached();
  if (now - quiet_since_ < kQuietBeforeBusyLine) return;
  if (!busy_line_shown_ || now - busy_line_written_ >= kBusyLineInterval) show_busy_line(now);
  take_keys();
}

void ConsultationWatch::show_busy_line(WatchClock::time_point now) {
  const int caller = console_.current_window();
  if (busy_line_shown_) {
    console_.select_window(win::busy_line);
  } else {
    console_.make_window(WindowSpec{win::busy_line, 0x1E, 0, "", 24, 0, 1, kScreenCols});
    busy_line_shown_ = true;
  }
  console_.write_field(0, 0, kScreenCols, busy_line_text(rule_evaluations()));
  console_.select_window(caller);
  // Shown now: no key is read while the work goes on.
  console_.refresh();
  busy_line_written_ = now;
}

void ConsultationWatch::hide_busy_line() {
  if (!busy_line_shown_) return;
  const int caller = console_.current_window();
  console_.select_window(win::busy_line);
  console_.remove_window();
  busy_line_shown_ = false;
  if (caller != win::busy_line) console_.select_window(caller);
}

// Keys typed while the work goes on do nothing but ESC and Ctrl-C, which ask whether to stop.
void ConsultationWatch::take_keys() {
  while (auto key = console_.poll_key_byte()) {
    if (*key == 0) {
      console_.poll_key_byte();  // the scan code of a special key
      continue;
    }
    if (*key != kEscKey && *key != kCtrlCKey) continue;
    if (ask_yes_no_in_window(console_, win::stop_question,
                             "Прервать работу экспертной системы?"_cp))
      throw ConsultationStopped();
    // The pop-up brought the hint lines forward; the busy line goes back on top of them.
    const int caller = console_.current_window();
    console_.select_window(win::busy_line);
    console_.select_window(caller);
    console_.refresh();
    last_look_ = settings_.now();
    return;
  }
}

void ConsultationWatch::question_begins() {
  hide_busy_line();
}

void ConsultationWatch::question_ends() {
  quiet_since_ = last_look_ = settings_.now();
}

void ConsultationWatch::finish() {
  hide_busy_line();
}

}  // namespace vur
