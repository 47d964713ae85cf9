// The findings of one check kept compactly: the texts side by side in large blocks, beside a
// small record each (line, severity, where its text lies), so that a file of hundreds of
// thousands of findings holds little more than their bytes. A finding that a check makes by the
// hundred thousand keeps no text at all: its record holds the two numbers its text is made of,
// and the text is made from the rule set when it is read.
//
// Thread safety: one list per thread while it is filled; reading a list that no thread changes
// is safe from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/check_findings.h"

namespace vur::cli {

class RuleSetModel;

// Where a finding stands; its text is read with FindingList::text.
struct FindingView {
  long line = 0;
  Severity severity = Severity::warning;
};

// Appends the CP866 text of a finding made when it is read, from what its check kept.
using FindingForm = void (*)(const RuleSetModel& model, std::uint32_t a, std::uint32_t b,
                             std::string& out);

class FindingList {
 public:
  FindingList() = default;
  FindingList(FindingList&& other) noexcept { *this = std::move(other); }
  FindingList& operator=(FindingList&& other) noexcept {
    records_ = std::move(other.records_);
    blocks_ = std::move(other.blocks_);
    free_ = std::exchange(other.free_, nullptr);
    room_ = std::exchange(other.room_, 0);
    model_ = std::exchange(other.model_, nullptr);
    other.records_.clear();
    other.blocks_.clear();
    return *this;
  }
  FindingList(const FindingList&) = delete;
  FindingList& operator=(const FindingList&) = delete;

  // Pre: 0 <= line < 2^32 and text shorter than 4 GiB.
  void add(long line, Severity severity, std::string_view text);
  void push_back(const Finding& f) { add(f.line, f.severity, f.text); }
  // A finding whose text form(model, a, b, ...) makes when it is read. Pre: every such finding
  // of one list (and of the lists appended to it) has the same model, and the model outlives
  // the list.
  void add(long line, Severity severity, FindingForm form, std::uint32_t a, std::uint32_t b,
           const RuleSetModel& model);

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  FindingView view(std::size_t i) const {
    const Record& r = records_[i];
    return {r.line, r.severity};
  }
  // The text of finding i: the list's own bytes, or one made in room (which it overwrites). Lives
  // as long as the list it came from (moving the list keeps it; append moves it into the list
  // appended to), or until room changes.
  std::string_view text(std::size_t i, std::string& room) const {
    const Record& r = records_[i];
    if (!r.made_later) return {r.text, r.size};
    room.clear();
    r.form(*model_, r.size, r.b, room);
    return room;
  }
  Finding operator[](std::size_t i) const;

  // Stable: findings of one line keep the order in which they were added.
  void sort_by_line();
  // Moves other's findings after this list's own; other is left empty.
  void append(FindingList&& other);

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Finding;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Finding;
    const_iterator(const FindingList* list, std::size_t i) : list_(list), i_(i) {}
    Finding operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    const FindingList* list_;
    std::size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  struct Record {
    union {
      const char* text;
      FindingForm form;  // when made_later
    };
    std::uint32_t size;  // or the form's a
    std::uint32_t line;
    std::uint32_t b;  // the form's b
    Severity severity;
    bool made_later;
  };

  std::vector<Record> records_;
  const RuleSetModel* model_ = nullptr;  // of the findings made later
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // where the shared block being filled has room left
  std::size_t room_ = 0;
};

}  // namespace vur::cli
