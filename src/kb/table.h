// An ordered table of records with front and end insertion; duplicates allowed.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vur {

template <class T>
class Table {
 public:
  using Records = std::deque<T>;

  void add_first(T record) {
    records_.push_front(std::move(record));
    ++version_;
  }
  void add_last(T record) {
    records_.push_back(std::move(record));
    ++version_;
  }

  const Records& records() const { return records_; }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const T& front() const { return records_.front(); }
  const T& operator[](std::size_t i) const { return records_[i]; }

  // The records as they stand now: a record added at the front while the copy is read is not seen.
  std::vector<T> snapshot() const { return {records_.begin(), records_.end()}; }

  template <class Pred>
  const T* first_match(Pred pred) const {
    for (const T& r : records_)
      if (pred(r)) return &r;
    return nullptr;
  }

  template <class Pred>
  std::optional<T> remove_first_match(Pred pred) {
    for (auto it = records_.begin(); it != records_.end(); ++it) {
      if (pred(*it)) {
        T removed = std::move(*it);
        records_.erase(it);
        ++version_;
        return removed;
      }
    }
    return std::nullopt;
  }
  bool remove_first_equal(const T& record) {
    return remove_first_match([&](const T& r) { return r == record; }).has_value();
  }

  void remove_all() {
    records_.clear();
    ++version_;
  }

  // Changes with every insertion or removal; indexes beside the table rebuild when it moved.
  std::uint64_t version() const { return version_; }

 private:
  Records records_;
  std::uint64_t version_ = 0;
};

// A table with an index from a string field to the first record holding it. Lookups are O(1);
// the index follows front and end insertion incrementally and is rebuilt after a removal.
template <class T, std::string T::*Key>
class KeyedTable : public Table<T> {
 public:
  void add_first(T record) {
    Table<T>::add_first(std::move(record));
    const T& r = this->front();
    index_[r.*Key] = &r;
  }
  void add_last(T record) {
    Table<T>::add_last(std::move(record));
    const T& r = this->records().back();
    index_.emplace(r.*Key, &r);
  }
  template <class Pred>
  std::optional<T> remove_first_match(Pred pred) {
    auto removed = Table<T>::remove_first_match(pred);
    if (removed) rebuild();
    return removed;
  }
  bool remove_first_equal(const T& record) {
    return remove_first_match([&](const T& r) { return r == record; }).has_value();
  }
  void remove_all() {
    Table<T>::remove_all();
    index_.clear();
  }
  // The first record whose key field equals key, or null.
  const T* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  void rebuild() {
    index_.clear();
    for (const T& r : this->records()) index_.emplace(r.*Key, &r);
  }
  // deque keeps references valid on insertion at either end.
  std::unordered_map<std::string, const T*> index_;
};

}  // namespace vur
