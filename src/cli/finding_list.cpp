#include "cli/finding_list.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <string>

namespace vur::cli {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
// A text longer than this gets a block of its own, so that a block is never left mostly empty.
constexpr std::size_t kOwnBlockBytes = kBlockBytes / 8;

}  // namespace

void FindingList::add(long line, Severity severity, std::string_view text) {
  assert(line >= 0 && static_cast<unsigned long>(line) <= UINT32_MAX);
  assert(text.size() <= UINT32_MAX);
  const char* at = nullptr;
  if (text.size() > kOwnBlockBytes) {
    // The shared block being filled stays where free_ points: the order of blocks_ is only
    // ownership.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    std::memcpy(blocks_.back().get(), text.data(), text.size());
    at = blocks_.back().get();
  } else {
    if (text.size() > room_) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
      free_ = blocks_.back().get();
      room_ = kBlockBytes;
    }
    if (!text.empty()) std::memcpy(free_, text.data(), text.size());
    at = free_;
    free_ += text.size();
    room_ -= text.size();
  }
  Record& r = records_.emplace_back();
  r.text = at;
  r.size = static_cast<std::uint32_t>(text.size());
  r.line = static_cast<std::uint32_t>(line);
  r.b = 0;
  r.severity = severity;
  r.made_later = false;
}

void FindingList::add(long line, Severity severity, FindingForm form, std::uint32_t a,
                      std::uint32_t b, const RuleSetModel& model) {
  assert(line >= 0 && static_cast<unsigned long>(line) <= UINT32_MAX);
  assert(model_ == nullptr || model_ == &model);
  model_ = &model;
  Record& r = records_.emplace_back();
  r.form = form;
  r.size = a;
  r.line = static_cast<std::uint32_t>(line);
  r.b = b;
  r.severity = severity;
  r.made_later = true;
}

Finding FindingList::operator[](std::size_t i) const {
  std::string room;
  const Record& r = records_[i];
  return {r.line, r.severity, std::string(text(i, room))};
}

void FindingList::sort_by_line() {
  auto by_line = [](const Record& a, const Record& b) { return a.line < b.line; };
  if (!std::is_sorted(records_.begin(), records_.end(), by_line))
    std::stable_sort(records_.begin(), records_.end(), by_line);
}

void FindingList::append(FindingList&& other) {
  // The blocks change hands: the texts stay where they are, and this list goes on filling its
  // own block.
  assert(model_ == nullptr || other.model_ == nullptr || model_ == other.model_);
  if (other.model_ != nullptr) model_ = other.model_;
  records_.insert(records_.end(), other.records_.begin(), other.records_.end());
  blocks_.insert(blocks_.end(), std::make_move_iterator(other.blocks_.begin()),
                 std::make_move_iterator(other.blocks_.end()));
  other.records_.clear();
  other.blocks_.clear();
  other.free_ = nullptr;
  other.room_ = 0;
  other.model_ = nullptr;
}

}  // namespace vur::cli
