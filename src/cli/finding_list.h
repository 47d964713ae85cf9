// The findings of one check kept compactly: the texts side by side in large blocks, beside a
// small record each (line, severity, where its text lies), so that a file of hundreds of
// thousands of findings holds little more than their bytes.
//
// Thread safety: one list per thread while it is filled; reading a list that no thread changes
// is safe from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/check_findings.h"

namespace vur::cli {

// A finding as a list holds it. text lives as long as the list it came from (moving the list
// keeps it; append moves it into the list appended to).
struct FindingView {
  long line = 0;
  Severity severity = Severity::warning;
  std::string_view text;  // CP866
};

class FindingList {
 public:
  FindingList() = default;
  FindingList(FindingList&& other) noexcept { *this = std::move(other); }
  FindingList& operator=(FindingList&& other) noexcept {
    records_ = std::move(other.records_);
    blocks_ = std::move(other.blocks_);
    free_ = std::exchange(other.free_, nullptr);
    room_ = std::exchange(other.room_, 0);
    other.records_.clear();
    other.blocks_.clear();
    return *this;
  }
  FindingList(const FindingList&) = delete;
  FindingList& operator=(const FindingList&) = delete;

  // Pre: 0 <= line < 2^32 and text shorter than 4 GiB.
  void add(long line, Severity severity, std::string_view text);
  void push_back(const Finding& f) { add(f.line, f.severity, f.text); }

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  FindingView view(std::size_t i) const {
    const Record& r = records_[i];
    return {r.line, r.severity, {r.text, r.size}};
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
    const char* text;
    std::uint32_t size;
    std::uint32_t line;
    Severity severity;
  };

  std::vector<Record> records_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // where the shared block being filled has room left
  std::size_t room_ = 0;
};

}  // namespace vur::cli
