/*
 * Reads typed values out of a message's JSON and builds the structures sent back. The readers all
 * go through member, most of them by way of typed_member, so a missing or mistyped value ends in
 * InvalidParams with a text that names it. The writers build on each other, from position to range
 * to location, and check nothing.
 */
#include "lsp/protocol_json.h"

#include <limits>

namespace vur::lsp {

namespace {

// Serves the error text of typed_member; the default branch fits because integer is the one other
// type asked for here.
const char* type_name(nlohmann::json::value_t type) {
  switch (type) {
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::string:
      return "a string";
    default:
      return "an integer";
  }
}

// Integers need their own test: the library stores a parsed 5 as unsigned, a different type tag
// from number_integer, and comparing tags would refuse it.
const nlohmann::json& typed_member(const nlohmann::json& object, std::string_view name,
                                   nlohmann::json::value_t type) {
  const nlohmann::json& value = member(object, name);
  const bool fits = type == nlohmann::json::value_t::number_integer ? value.is_number_integer()
                                                                    : value.type() == type;
  if (!fits) throw InvalidParams("\"" + std::string(name) + "\" must be " + type_name(type));
  return value;
}

}  // namespace

// The reference points into the object passed in, so that object must outlive its use.
const nlohmann::json& member(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) throw InvalidParams("an object was expected");
  auto it = object.find(name);
  if (it == object.end()) throw InvalidParams("\"" + std::string(name) + "\" is missing");
  return *it;
}

std::string string_member(const nlohmann::json& object, std::string_view name) {
  return typed_member(object, name, nlohmann::json::value_t::string).get<std::string>();
}

long integer_member(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json& value = typed_member(object, name, nlohmann::json::value_t::number_integer);
  // An unsigned value above the largest long would change its value in the conversion below, so it
  // is refused first. With a 64-bit long, 9223372036854775807 passes and 9223372036854775808 does
  // not.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
    throw InvalidParams("\"" + std::string(name) + "\" is too large");
  return value.get<long>();
}

const nlohmann::json& object_member(const nlohmann::json& object, std::string_view name) {
  return typed_member(object, name, nlohmann::json::value_t::object);
}

// Both members are read before the sign is checked, so a missing "character" is reported ahead of
// a negative line.
Position position_from(const nlohmann::json& json) {
  const Position p{integer_member(json, "line"), integer_member(json, "character")};
  if (p.line < 0 || p.character < 0) throw InvalidParams("a position cannot be negative");
  return p;
}

Range range_from(const nlohmann::json& json) {
  return {position_from(object_member(json, "start")), position_from(object_member(json, "end"))};
}

std::string document_uri(const nlohmann::json& params) {
  return string_member(object_member(params, "textDocument"), "uri");
}

nlohmann::json to_json(const Position& position) {
  return {{"line", position.line}, {"character", position.character}};
}

nlohmann::json to_json(const Range& range) {
  return {{"start", to_json(range.start)}, {"end", to_json(range.end)}};
}

Range range_of(const TextSpan& span) {
  return {{span.line, static_cast<long>(span.begin)}, {span.line, static_cast<long>(span.end)}};
}

nlohmann::json location(const std::string& uri, const TextSpan& span) {
  return {{"uri", uri}, {"range", to_json(range_of(span))}};
}

// An indent of -1 puts the text on one line, and false leaves non-ASCII characters unescaped.
std::string dump(const nlohmann::json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vur::lsp
