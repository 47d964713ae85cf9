// A consultation that works for long without asking anything: after a second the bottom line
// says that work is going on and how many rules were evaluated so far, and ESC or Ctrl-C then
// offers to stop it. All along, a closed terminal or a signal to stop ends the run, and the
// memory in use is kept under a limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "engine/seam/consultation_io.h"
#include "platform/memory_use.h"
#include "screen/console.h"

namespace vur {

using WatchClock = std::chrono::steady_clock;

// What the watch measures with; a test puts in its own clock and memory figures.
struct WatchSettings {
  std::function<WatchClock::time_point()> now;
  std::function<MemoryUse()> memory_use;
  MemoryLimit memory_limit;

  // The real clock, /proc/self/statm and the limits of this machine and process.
  static WatchSettings of_machine();
};

// The consultation was stopped because it would need more memory than the limit allows.
class MemoryLimitReached : public ConsultationStopped {};

class ConsultationWatch {
 public:
  // How long the work goes on without a question before the bottom line tells of it.
  static constexpr std::chrono::milliseconds kQuietBeforeBusyLine{1000};
  // How often the terminal, the memory and the keys are looked at.
  static constexpr std::chrono::milliseconds kLookInterval{50};
  // How often the count on the bottom line is rewritten.
  static constexpr std::chrono::milliseconds kBusyLineInterval{250};

  ConsultationWatch(Console& console, WatchSettings settings);
  ConsultationWatch(const ConsultationWatch&) = delete;
  ConsultationWatch& operator=(const ConsultationWatch&) = delete;

  // Called by the engine every kProgressInterval rule evaluations with the count of its current
  // call. Throws ConsultationStopped when the user stops the consultation, MemoryLimitReached
  // past the memory limit, and the terminal's exception when it is gone or a signal came.
  void progress(std::size_t rule_evaluations);
  // A question is put: the bottom line no longer tells of work going on.
  void question_begins();
  // The question was answered: a new quiet second begins.
  void question_ends();
  // The evaluation is over (or was stopped): the bottom line is as it was.
  void finish();

  // Rule evaluations counted over every call of the engine so far.
  std::size_t rule_evaluations() const { return earlier_calls_ + in_this_call_; }

 private:
  void count(std::size_t rule_evaluations);
  void show_busy_line(WatchClock::time_point now);
  void hide_busy_line();
  void take_keys();

  Console& console_;
  WatchSettings settings_;
  WatchClock::time_point quiet_since_;
  WatchClock::time_point last_look_;
  WatchClock::time_point busy_line_written_;
  bool busy_line_shown_ = false;
  std::size_t earlier_calls_ = 0;
  std::size_t in_this_call_ = 0;
};

}  // namespace vur
