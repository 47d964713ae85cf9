// A small validator for the part of JSON Schema that the schemas in doc/ use: type, enum, const,
// properties, required, additionalProperties (true or false), items, oneOf, anyOf, minimum,
// maximum and $ref to "#/$defs/NAME". A keyword it does not know is an error of the schema, so
// that no part of a schema is silently left unchecked.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vur::test {

// Every place where the document breaks the schema, as "JSON-POINTER: what"; empty when it fits.
std::vector<std::string> schema_errors(const nlohmann::json& schema,
                                       const nlohmann::json& document);

}  // namespace vur::test
