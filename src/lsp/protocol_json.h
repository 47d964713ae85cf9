// Reading the parameters of a message and writing the protocol's structures.
// Pure functions: safe to call from several threads.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lsp/document_index.h"
#include "lsp/unit_text.h"

namespace vur::lsp {

// Parameters a method cannot do with: the error reply -32602 carries the text.
class InvalidParams : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The member of an object, of the type asked for; throws InvalidParams when it is missing or of
// another type.
const nlohmann::json& member(const nlohmann::json& object, std::string_view name);
std::string string_member(const nlohmann::json& object, std::string_view name);
long integer_member(const nlohmann::json& object, std::string_view name);
const nlohmann::json& object_member(const nlohmann::json& object, std::string_view name);

Position position_from(const nlohmann::json& json);
Range range_from(const nlohmann::json& json);
// params.textDocument.uri
std::string document_uri(const nlohmann::json& params);

nlohmann::json to_json(const Position& position);
nlohmann::json to_json(const Range& range);
Range range_of(const TextSpan& span);
nlohmann::json location(const std::string& uri, const TextSpan& span);

// The text of a message, never throwing on a text that is not UTF-8 (such bytes are replaced).
std::string dump(const nlohmann::json& json);

}  // namespace vur::lsp
