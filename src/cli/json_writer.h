// A JSON document written on a stream as it is made, member by member, in exactly the layout of
// nlohmann's dump with an indent of two blanks (and its number and string forms, through its
// serializer), so that a document of any size needs only the memory of its largest member.
// One writer per document; not for use on several threads at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ordered_pieces.h"
#include "cli/report_values.h"

namespace vur::cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  // A writer of a run of elements of the array that another writer has open (see
  // write_elements_in_pieces): each placed as that writer would place it there. Its text stays
  // in text().
  JsonWriter(const JsonWriter& open_array, bool first);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter();

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member of the object open now (UTF-8).
  void key(std::string_view name);
  // A whole value: in an array its next element, in an object after key().
  void value(const Json& value);
  void member(std::string_view name, const Json& v) {
    key(name);
    value(v);
  }
  // Scalar values written straight from what they are made of, without a Json value: a string
  // (UTF-8; as dump writes it, U+FFFD for the bytes of a text that is no valid UTF-8), the
  // UTF-8 form of a CP866 text, a number as a Json double, null.
  void string(std::string_view utf8);
  void cp866_string(std::string_view cp866);
  void number(double value);
  void null();
  // Everything written so far handed to the stream.
  void flush();
  // A writer of elements: what it has written.
  std::string& text() { return buffer_; }

 private:
  void before_value();
  void new_line();
  void scalar(const Json& value);
  // Ends the string appended to buffer_ after its opening quote (from `from` to the end).
  void close_quote(std::size_t from);

  template <class WriteElement>
  friend void write_elements_in_pieces(JsonWriter& w, std::size_t count, std::size_t per_piece,
                                       unsigned threads, WriteElement&& write_element);

  std::ostream* out_;  // none for a writer of elements
  std::string buffer_;
  std::string scratch_;  // a text's UTF-8 form on its way to the buffer
  // Numbers and strings as nlohmann writes them (a text that is no valid UTF-8 gets U+FFFD for
  // its bad bytes, as the whole dump gives it), appended to buffer_.
  nlohmann::detail::serializer<Json> scalars_;
  // For each open object or array: whether nothing is in it yet.
  std::vector<bool> empty_;
  bool after_key_ = false;
};

// write_element(writer, i) for the elements 0 to count - 1 of the array open in w, in the same
// bytes as one after another on w: made per_piece elements a piece on up to threads threads
// (ordered_pieces.h), the pieces handed to w's stream in order. write_element is called on
// several threads at once, each call with a writer of its own: it may only read what the
// elements share.
template <class WriteElement>
void write_elements_in_pieces(JsonWriter& w, std::size_t count, std::size_t per_piece,
                              unsigned threads, WriteElement&& write_element) {
  if (count == 0) return;
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) write_element(w, i);
    return;
  }
  w.flush();
  const bool first = w.empty_.back();
  write_in_ordered_pieces<std::string>(
      (count + per_piece - 1) / per_piece, threads,
      [&](std::size_t piece, std::string& buffer) {
        JsonWriter elements(w, first && piece == 0);
        const std::size_t end = std::min(count, (piece + 1) * per_piece);
        for (std::size_t i = piece * per_piece; i < end; ++i) write_element(elements, i);
        buffer.swap(elements.text());
      },
      [&](const std::string& buffer) {
        w.out_->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      });
  w.empty_.back() = false;
}

}  // namespace vur::cli
