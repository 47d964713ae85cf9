// An ordered table of records with front and end insertion; duplicates allowed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/kb/block_list.h"

namespace vur {

// A lookup cache kept beside a table, valid for one version of it. A copy starts empty, so a cache
// never points into the records of another table.
template <class Map>
struct IndexCache {
  static constexpr std::uint64_t kStale = ~std::uint64_t{0};
  Map map;
  std::uint64_t version = kStale;

  IndexCache() = default;
  IndexCache(const IndexCache&) {}
  IndexCache& operator=(const IndexCache&) {
    map.clear();
    version = kStale;
    return *this;
  }
};

template <class T>
class Table {
 public:
  using Records = BlockList<T>;

  Table() = default;
  Table(const Table&) = default;
  Table(Table&& other) : records_(std::move(other.records_)), version_(other.version_) {
    other.records_.clear();
    ++other.version_;
  }
  // A table that receives other records never takes back a version it had before, so no cache
  // made for its old records can seem valid.
  Table& operator=(const Table& other) {
    if (this != &other) {
      records_ = other.records_;
      version_ = std::max(version_, other.version_) + 1;
    }
    return *this;
  }
  Table& operator=(Table&& other) {
    if (this != &other) {
      records_ = std::move(other.records_);
      other.records_.clear();
      version_ = std::max(version_, other.version_) + 1;
      ++other.version_;
    }
    return *this;
  }

  void add_first(const T& record) {
    records_.emplace_front(record);
    ++version_;
  }
  void add_first(T&& record) {
    records_.emplace_front(std::move(record));
    ++version_;
  }
  void add_last(const T& record) {
    records_.emplace_back(record);
    ++version_;
  }
  void add_last(T&& record) {
    records_.emplace_back(std::move(record));
    ++version_;
  }
  // add_last of the record made from the arguments, built in its place; the record may be filled
  // in further through the reference until the table next changes.
  template <class... Args>
  T& emplace_last(Args&&... args) {
    T& record = records_.emplace_back(std::forward<Args>(args)...);
    ++version_;
    return record;
  }
  void remove_last() {
    records_.pop_back();
    ++version_;
  }

  // add_first of the record made from the arguments, built in its place.
  template <class... Args>
  void emplace_first(Args&&... args) {
    records_.emplace_front(std::forward<Args>(args)...);
    ++version_;
  }

  const Records& records() const { return records_; }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const T& front() const { return records_.front(); }
  const T& back() const { return records_.back(); }
  const T& operator[](std::size_t i) const { return records_[i]; }
  // The position of the record at index i; end() for size().
  auto iterator_at(std::size_t i) const { return records_.iterator_at(i); }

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
    auto it = std::find_if(records_.begin(), records_.end(), pred);
    if (it == records_.end()) return std::nullopt;
    T removed = records_.extract(it);
    ++version_;
    return removed;
  }
  // The same without handing the record back.
  template <class Pred>
  bool drop_first_match(Pred pred) {
    auto it = std::find_if(records_.begin(), records_.end(), pred);
    if (it == records_.end()) return false;
    records_.erase(it);
    ++version_;
    return true;
  }
  bool remove_first_equal(const T& record) {
    return remove_first_match([&](const T& r) { return r == record; }).has_value();
  }

  void remove_all() {
    records_.clear();
    ++version_;
  }

  // Moves every record of other to the end of this table, in their order, without moving a
  // record in memory; other is left empty.
  void append(Table&& other) {
    records_.splice_back(std::move(other.records_));
    ++version_;
    ++other.version_;
  }

  // Changes with every insertion or removal; indexes beside the table rebuild when it moved.
  std::uint64_t version() const { return version_; }

 private:
  Records records_;
  std::uint64_t version_ = 0;
};

// A table with an index from a text field to the first record holding it. Lookups are O(1);
// the index follows front and end insertion incrementally and is rebuilt on the next lookup after
// any other change, including changes made through the plain Table type. The index holds views of
// the records' own fields: records stay where they are while the table only grows at its ends.
template <class T, auto Key>
class KeyedTable : public Table<T> {
 public:
  void add_first(T record) {
    const bool fresh = index_.version == this->version();
    Table<T>::add_first(std::move(record));
    if (!fresh) return;
    const T& r = this->front();
    index_.map[std::string_view(r.*Key)] = &r;
    index_.version = this->version();
  }
  void add_last(T record) {
    const bool fresh = index_.version == this->version();
    Table<T>::add_last(std::move(record));
    if (!fresh) return;
    const T& r = this->back();
    index_.map.emplace(std::string_view(r.*Key), &r);
    index_.version = this->version();
  }
  // The first record whose key field equals key, or null.
  const T* find(std::string_view key) const {
    if (index_.version != this->version()) rebuild();
    auto it = index_.map.find(key);
    return it == index_.map.end() ? nullptr : it->second;
  }

 private:
  void rebuild() const {
    index_.map.clear();
    for (const T& r : this->records()) index_.map.emplace(std::string_view(r.*Key), &r);
    index_.version = this->version();
  }
  // Records stay in place on insertion at either end.
  mutable IndexCache<std::unordered_map<std::string_view, const T*>> index_;
};

}  // namespace vur
