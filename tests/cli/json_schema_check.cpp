/*
 * Walks a schema and a JSON value side by side and gathers the mismatches as text rather than
 * stopping at the first. The entry point starts one Checker at the root; its check calls itself
 * for references, array items and object members, extending the path as it goes down. Choices are
 * tried on separate Checkers, which share the root schema but not the list of errors.
 */
#include "json_schema_check.h"

#include <algorithm>
#include <set>

namespace vur::test {

namespace {

using nlohmann::json;

// The first six and "$comment" aside, these are acted on in Checker; a name added here without
// code there would pass unchecked.
const std::set<std::string> kKnown = {
    "$schema", "$id",   "$defs", "title",      "description", "$comment",
    "type",    "enum",  "const", "properties", "required",    "additionalProperties",
    "items",   "oneOf", "anyOf", "minimum",    "maximum",     "$ref"};

bool has_type(const json& value, const std::string& type) {
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "string") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type == "null") return value.is_null();
  if (type == "number") return value.is_number();
  // A float without a fraction counts as an integer: 3.0 equals its truncated value 3 and passes,
  // 3.5 does not.
  if (type == "integer")
    return value.is_number_integer() ||
           (value.is_number_float() && value.get<double>() == static_cast<long long>(value));
  // An unknown type name matches no value, so a misspelt type shows up as an error.
  return false;
}

class Checker {
 public:
  // Only a reference is kept, so the root schema must outlive the Checker.
  explicit Checker(const json& root) : root_(root) {}

  void check(const json& schema, const json& value, const std::string& at) {
    for (const auto& [keyword, _] : schema.items())
      if (!kKnown.count(keyword)) fail(at, "the schema's keyword " + keyword + " is not known");
    if (schema.contains("$ref")) {
      const std::string ref = schema["$ref"];
      const std::string prefix = "#/$defs/";
      // Searching back from position 0 can match only at the start: "#/$defs/node" gives "node",
      // any other form gives an empty name and is reported below.
      const std::string name = ref.rfind(prefix, 0) == 0 ? ref.substr(prefix.size()) : "";
      const auto defs = root_.find("$defs");
      if (name.empty() || defs == root_.end() || !defs->contains(name))
        fail(at, "unknown $ref " + ref);
      else
        check((*defs)[name], value, at);
    }
    if (schema.contains("type")) {
      const json& type = schema["type"];
      const std::vector<std::string> types =
          type.is_array() ? type.get<std::vector<std::string>>()
                          : std::vector<std::string>{type.get<std::string>()};
      if (std::none_of(types.begin(), types.end(),
                       [&](const std::string& t) { return has_type(value, t); }))
        fail(at, "type " + type.dump() + " expected, got " + value.dump().substr(0, 80));
    }
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end())
      fail(at, value.dump().substr(0, 80) + " is none of " + schema["enum"].dump());
    if (schema.contains("const") && schema["const"] != value)
      fail(at, value.dump().substr(0, 80) + " is not " + schema["const"].dump());
    // Both limits are inclusive and skip values that are not numbers; rejecting those is left to
    // "type".
    if (value.is_number()) {
      if (schema.contains("minimum") && value.get<double>() < schema["minimum"].get<double>())
        fail(at, value.dump() + " below the minimum");
      if (schema.contains("maximum") && value.get<double>() > schema["maximum"].get<double>())
        fail(at, value.dump() + " above the maximum");
    }
    if (value.is_object()) check_object(schema, value, at);
    if (value.is_array() && schema.contains("items"))
      for (std::size_t i = 0; i < value.size(); ++i)
        check(schema["items"], value[i], at + "/" + std::to_string(i));
    if (schema.contains("oneOf") || schema.contains("anyOf")) {
      const bool one = schema.contains("oneOf");
      std::size_t fitting = 0;
      // A new Checker for each option keeps the errors of a choice that does not fit out of this
      // one's list. With two options fitting, oneOf fails and anyOf passes.
      for (const json& option : schema[one ? "oneOf" : "anyOf"])
        if (Checker(root_).fits(option, value)) ++fitting;
      if (one ? fitting != 1 : fitting == 0)
        fail(at, std::to_string(fitting) + " of the choices fit " + value.dump().substr(0, 80));
    }
  }

  // Meaningful only on a new Checker, since errors from earlier checks would still count.
  bool fits(const json& schema, const json& value) {
    check(schema, value, "");
    return errors_.empty();
  }

  std::vector<std::string> take() { return std::move(errors_); }

 private:
  void check_object(const json& schema, const json& value, const std::string& at) {
    if (schema.contains("required"))
      for (const json& name : schema["required"])
        if (!value.contains(name.get<std::string>()))
          fail(at, "the member " + name.get<std::string>() + " is missing");
    // Static, so that the reference below can bind to it without a copy when the schema lists no
    // properties.
    static const json kNone = json::object();
    const json& properties = schema.contains("properties") ? schema["properties"] : kNone;
    for (const auto& [name, member] : value.items()) {
      // A member not listed is accepted unless additionalProperties is present and false.
      if (const auto it = properties.find(name); it != properties.end())
        check(*it, member, at + "/" + name);
      else if (schema.contains("additionalProperties") && !schema["additionalProperties"])
        fail(at, "the member " + name + " is not in the schema");
    }
  }

  void fail(const std::string& at, const std::string& what) {
    errors_.push_back((at.empty() ? "/" : at) + ": " + what);
  }

  const json& root_;
  std::vector<std::string> errors_;
};

}  // namespace

std::vector<std::string> schema_errors(const nlohmann::json& schema,
                                       const nlohmann::json& document) {
  Checker checker(schema);
  checker.check(schema, document, "");
  return checker.take();
}

}  // namespace vur::test
