// A JSON document written on a stream as it is made, member by member, in exactly the layout of
// nlohmann's dump with an indent of two blanks (and its number and string forms, through its
// serializer), so that a document of any size needs only the memory of its largest member.
// One writer per document; not for use on several threads at once.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report_values.h"

namespace vur::cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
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

 private:
  void before_value();
  void new_line();
  void scalar(const Json& value);
  // Ends the string appended to buffer_ after its opening quote (from `from` to the end).
  void close_quote(std::size_t from);

  std::ostream& out_;
  std::string buffer_;
  std::string scratch_;  // a text's UTF-8 form on its way to the buffer
  // Numbers and strings as nlohmann writes them (a text that is no valid UTF-8 gets U+FFFD for
  // its bad bytes, as the whole dump gives it), appended to buffer_.
  nlohmann::detail::serializer<Json> scalars_;
  // For each open object or array: whether nothing is in it yet.
  std::vector<bool> empty_;
  bool after_key_ = false;
};

}  // namespace vur::cli
