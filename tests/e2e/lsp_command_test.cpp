// vurshell lsp as an editor starts it: framed messages on standard input, replies and
// diagnostics on standard output.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "road_steps.h"
#include "run_command.h"

namespace vur::e2e {
namespace {

const std::string kBinary = VUR_SHELL_BINARY;

// The length counts bytes, not characters: a Cyrillic letter in the body adds two.
std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The output of `vurshell lsp ARGS` with the messages on its standard input.
CommandResult run_server(const std::vector<std::string>& messages,
                         const std::vector<std::string>& args = {}) {
  // Lives until run_command has waited for the server, so the input file is there as long as it is
  // read.
  ScratchDir dir;
  const auto input = dir.path() / "input";
  {
    // The inner block closes the stream, so the whole input is on disk before the server starts.
    std::ofstream out(input, std::ios::binary);
    for (const std::string& m : messages) out << framed(m);
  }
  // sh takes the binary as $0 and the input file as $1, so their paths need no escaping. The args
  // are pasted in as they stand and must hold no spaces or shell characters.
  std::string command = "\"$0\" lsp";
  for (const std::string& arg : args) command += " " + arg;
  return run_command({"sh", "-c", command + " < \"$1\"", kBinary, input.string()});
}

TEST(LspCommand, ServesAClientOnStandardInputAndOutput) {
  // In a raw string \" and \n stay as JSON escapes, so the text can be put straight into the
  // message; the server decodes it to two lines.
  const std::string text = R"(terminal_node(\"кашель\")\nbogus\n)";
  const CommandResult result = run_server(
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})",
       R"({"jsonrpc":"2.0","method":"initialized","params":{}})",
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
       R"({"uri":"file:///a.rul","languageId":"rul","version":1,"text":")" +
           text + R"("}}})",
       R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})", R"({"jsonrpc":"2.0","method":"exit"})"},
      {"--stdio"});
  EXPECT_EQ(result.status, 0) << result.output;
  // stderr shares this output, so a log line printed before the first reply would fail the check
  // too.
  EXPECT_EQ(result.output.rfind("Content-Length: ", 0), 0u) << result.output;
  EXPECT_NE(result.output.find(R"("serverInfo":{"name":"vurshell")"), std::string::npos);
  EXPECT_NE(result.output.find(R"("method":"textDocument/publishDiagnostics")"), std::string::npos)
      << result.output;
  // The quotes carry backslashes because the search is in the raw JSON, not in decoded text.
  EXPECT_NE(result.output.find(R"(Неизвестный вид факта: \"bogus\" (ошибка 1407))"),
            std::string::npos)
      << result.output;
  // Compared as text, so key order and the lack of spaces matter.
  EXPECT_NE(result.output.find(R"({"id":2,"jsonrpc":"2.0","result":null})"), std::string::npos);
}

TEST(LspCommand, EndOfInputWithoutShutdownAndBadArguments) {
  // The body is not valid JSON and the input then ends with no shutdown request.
  EXPECT_EQ(run_server({"{oops"}).status, 1);
  const CommandResult help = run_command({kBinary, "lsp", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: vurshell lsp", 0), 0u) << help.output;
  const CommandResult bad = run_command({kBinary, "lsp", "--tcp"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("unknown argument '--tcp'"), std::string::npos) << bad.output;
}

}  // namespace
}  // namespace vur::e2e
