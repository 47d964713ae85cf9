# Writes OUTPUT, a C++ source that holds each of the files FILES (a list of PATH|URL|TYPE) as a
# byte array and defines vur::server::find_asset over them (FILES separated by commas on the
# command line). Run as a script at build time.
string(REPLACE "," ";" FILES "${FILES}")
set(body "// Made by cmake/embed_files.cmake from the files it names; do not edit.\n")
string(APPEND body "#include \"server/web_assets.h\"\n\nnamespace vur::server {\n\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(entry ${FILES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 path)
  list(GET parts 1 url)
  list(GET parts 2 type)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kFile${index}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${url}\", \"${type}; charset=utf-8\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "
struct Entry {
  std::string_view url;
  std::string_view type;
  const unsigned char* bytes;
  std::size_t size;
};

const Entry kEntries[] = {
${table}};

}  // namespace

std::optional<Asset> find_asset(std::string_view path) {
  for (const Entry& e : kEntries)
    if (e.url == path)
      return Asset{e.type, std::string_view(reinterpret_cast<const char*>(e.bytes), e.size)};
  return std::nullopt;
}

}  // namespace vur::server
")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
