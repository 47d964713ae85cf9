// The files of the web page and the API description, built into the program from data/web/ and
// doc/ so that an installed server needs no files beside it.
#pragma once

#include <optional>
#include <string_view>

namespace vur::server {

struct Asset {
  std::string_view content_type;
  std::string_view body;
};

// The file served at a path ("/", "/app.js", "/api/openapi.json", ...); none for any other path.
std::optional<Asset> find_asset(std::string_view path);

}  // namespace vur::server
