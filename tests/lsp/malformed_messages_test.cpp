// Whatever arrives, the server answers with the protocol's error where one is due and goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_client.h"

namespace vur::lsp::test {
namespace {

const std::string kUri = "file:///a.rul";

// The expected id is null where no usable id can be echoed, and otherwise the request's own.
// NestedTooDeep belongs to the first kind although its text holds the id 12, and so does the array
// id of IdNeitherNumberNorText.
struct MalformedCase {
  const char* name;
  std::string bytes;  // one chunk, framing included
  int code;
  json id;  // the id of the error reply
};

// Codes follow JSON-RPC: -32700 for bytes or framing that cannot be parsed, -32600 for JSON that
// is no valid request, -32601 for an unknown method and -32602 for bad parameters. Raw bodies are
// wrapped in std::string because a plain literal converts equally well to json, which would make
// the call to framed ambiguous.
std::vector<MalformedCase> malformed_cases() {
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte. The frame around it
  // still has the right length, so only the body is at fault.
  const std::string bad_utf8 = "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"\xC3\x28\"}";
  return {
      {"NoJson", framed(std::string("{\"jsonrpc\":\"2.0\",")), -32700, nullptr},
      {"NotUtf8", framed(bad_utf8), -32700, nullptr},
      {"NoContentLength", "Content-Type: application/json\r\n\r\n{\"a\":1}", -32700, nullptr},
      {"LengthNoNumber", "Content-Length: many\r\n\r\n{}", -32700, nullptr},
      {"StrayBytesBeforeHeader",
       "garbage" + framed(request(4, "textDocument/hover", position_params(kUri, 0, 0))), -32700,
       nullptr},
      {"LineThatIsNoHeader",
       "{\"half\": \"a message\"}\r\n" +
           framed(request(4, "textDocument/hover", position_params(kUri, 0, 0))),
       -32700, nullptr},
      {"NestedTooDeep",
       framed("{\"jsonrpc\":\"2.0\",\"id\":12,\"method\":\"shutdown\",\"params\":{\"a\":" +
              std::string(100000, '[') + std::string(100000, ']') + "}}"),
       -32600, nullptr},
      {"NotAnObject", framed(std::string("[1,2]")), -32600, nullptr},
      {"NoJsonrpc", framed(json{{"id", 5}, {"method", "shutdown"}}), -32600, 5},
      {"MethodNotText", framed(json{{"jsonrpc", "2.0"}, {"id", 6}, {"method", 7}}), -32600, 6},
      {"IdNeitherNumberNorText",
       framed(json{{"jsonrpc", "2.0"}, {"id", {1}}, {"method", "shutdown"}}), -32600, nullptr},
      {"ParamsNotStructured",
       framed(json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", "shutdown"}, {"params", "x"}}), -32600,
       7},
      {"UnknownMethod", framed(request(8, "textDocument/rename", position_params(kUri, 0, 0))),
       -32601, 8},
      {"HoverWithoutPosition", framed(request(9, "textDocument/hover", text_document(kUri))),
       -32602, 9},
      {"NegativeLine", framed(request(10, "textDocument/definition", position_params(kUri, -1, 0))),
       -32602, 10},
      {"CharacterNotANumber",
       framed(request(
           11, "textDocument/completion",
           {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 0}, {"character", "1"}}}})),
       -32602, 11},
  };
}

class MalformedMessage : public ::testing::TestWithParam<MalformedCase> {};

// Each case runs in a fresh session. The bad bytes stand between the opening of a document and a
// hover on it, so the hover's answer shows both that the reader found the next frame and that the
// document was kept.
TEST_P(MalformedMessage, GetsItsErrorReplyAndTheServerGoesOn) {
  const MalformedCase& c = GetParam();
  const json open = notification("textDocument/didOpen", {{"textDocument",
                                                           {{"uri", kUri},
                                                            {"languageId", "rul"},
                                                            {"version", 1},
                                                            {"text", "terminal_node(\"a\")\n"}}}});
  // The bad bytes are a chunk of their own, so the server has used them up before it is given the
  // next request. Ids 99 and 100 lie outside the table's ids, so reply(99) cannot pick up the
  // reply to a case. Character 16 of the text is the quote that closes "a".
  const Session session = run_script(
      {framed(request(1, "initialize", {{"capabilities", json::object()}})), framed(open), c.bytes,
       framed(request(99, "textDocument/hover", position_params(kUri, 0, 16))),
       framed(request(100, "shutdown")), framed(notification("exit"))});
  std::vector<json> errors;
  for (const json& m : session.messages)
    if (m.contains("error")) errors.push_back(m);
  // Exactly one error also means that the leftovers of a bad message raise no second one. It is an
  // ASSERT because the lines below index errors[0].
  ASSERT_EQ(errors.size(), 1u) << json(session.messages).dump(1);
  EXPECT_EQ(errors[0]["error"]["code"], c.code);
  EXPECT_TRUE(errors[0]["error"]["message"].is_string());
  EXPECT_EQ(errors[0]["id"], c.id);
  EXPECT_EQ(errors[0]["jsonrpc"], "2.0");
  // The next request is served as if nothing had happened.
  EXPECT_NE(session.reply(99)["result"]["contents"]["value"].get<std::string>().find("\"a\""),
            std::string::npos);
  // The exit status is 0 only if the shutdown request was still taken after the bad message; exit
  // without it gives 1, as a test below checks.
  EXPECT_EQ(session.status, 0);
}

// The case name becomes the end of the test's name, as in
// Kinds/MalformedMessage.GetsItsErrorReplyAndTheServerGoesOn/NoJson. GoogleTest wants these names
// unique and made of letters, digits and underscores, so a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(Kinds, MalformedMessage, ::testing::ValuesIn(malformed_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The order of the script is the test: hover before initialize gets -32002, the protocol's code
// for a server not yet initialized, while a second initialize and a request after shutdown get
// -32600. No refusal ends the session, and exit still finds the earlier shutdown and gives 0.
TEST(ServerLifecycle, RequestsBeforeInitializeAndAfterShutdownAreRefused) {
  const Session session =
      run_script({framed(request(1, "textDocument/hover", position_params(kUri, 0, 0))),
                  framed(request(2, "initialize", {{"capabilities", json::object()}})),
                  framed(request(3, "initialize", {{"capabilities", json::object()}})),
                  framed(request(4, "shutdown")),
                  framed(request(5, "textDocument/hover", position_params(kUri, 0, 0))),
                  framed(notification("exit"))});
  EXPECT_EQ(session.reply(1)["error"]["code"], -32002);
  EXPECT_TRUE(session.reply(2).contains("result"));
  EXPECT_EQ(session.reply(3)["error"]["code"], -32600);
  EXPECT_EQ(session.reply(4)["result"], nullptr);
  EXPECT_EQ(session.reply(5)["error"]["code"], -32600);
  EXPECT_EQ(session.status, 0);
}

TEST(ServerLifecycle, ExitWithoutShutdownOrEndOfInputGivesOne) {
  EXPECT_EQ(run_messages({notification("exit")}).status, 1);
  // The list is empty, but run_messages still sends initialize, so this is an initialized session
  // whose input ends without shutdown or exit.
  EXPECT_EQ(run_messages({}).status, 1);
  // A body cut short by the end of the input is no message, and nothing breaks.
  EXPECT_EQ(run_script({"Content-Length: 500\r\n\r\n{\"jsonrpc\""}).status, 1);
}

TEST(ServerLifecycle, NotificationsThatCannotBeServedGetNoReply) {
  // These are, in order, a change to a document that was not opened, an opening without version or
  // text, a cancel for an id that no request here carries, and a change of settings.
  const Session session = run_messages({
      notification("textDocument/didChange",
                   {{"textDocument", {{"uri", "file:///never-opened.rul"}, {"version", 2}}},
                    {"contentChanges", {{{"text", "x"}}}}}),
      notification("textDocument/didOpen", {{"textDocument", {{"uri", kUri}}}}),
      notification("$/cancelRequest", {{"id", 1}}),
      notification("workspace/didChangeConfiguration", {{"settings", json::object()}}),
  });
  // The count takes in notifications as well as replies, so diagnostics published for the
  // incomplete didOpen would fail it too.
  ASSERT_EQ(session.messages.size(), 1u);  // the reply to initialize
  EXPECT_NE(session.log.find("never-opened.rul"), std::string::npos) << session.log;
}

TEST(ServerLifecycle, MalformedChangeLeavesTheTextAsItWas) {
  const json open = notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", "terminal_node(\"a\")\n"}}}});
  // The first change is valid and would replace the whole text; the second has a number where a
  // range object belongs. Hover must still find "a", so a notification is applied as a whole or
  // not at all: the valid part before the bad one must not stay.
  const json change = notification(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kUri}, {"version", 2}}},
       {"contentChanges", {{{"text", "hypotesis_node(\"b\")\n"}}, {{"range", 5}, {"text", ""}}}}});
  const Session session =
      run_messages({open, change, request(2, "textDocument/hover", position_params(kUri, 0, 15))});
  EXPECT_NE(session.reply(2)["result"]["contents"]["value"].get<std::string>().find("\"a\""),
            std::string::npos);
}

// Changes that come faster than they are checked are checked once, at the last version.
TEST(ServerLifecycle, BurstOfChangesIsCheckedOnce) {
  const json open = notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", "terminal_node(\"a\")\n"}}}});
  auto change = [](int version, const std::string& text) {
    return notification("textDocument/didChange",
                        {{"textDocument", {{"uri", kUri}, {"version", version}}},
                         {"contentChanges", {{{"text", text}}}}});
  };
  // Versions 1 to 3 share one chunk, so more input is waiting after the first two and only version
  // 3 is checked. Version 4 comes in its own chunk, after the input has run dry once. Splitting
  // the middle chunk would change the number of checks.
  const Session session =
      run_script({framed(request(1, "initialize", {{"capabilities", json::object()}})),
                  framed(open) + framed(change(2, "bogus\n")) + framed(change(3, "")),
                  framed(change(4, "bogus\n"))});
  const std::vector<json> published = session.diagnostics();
  // Version 3 is the empty text and has no diagnostics, yet it is published with an empty list;
  // version 4 has one, for its bogus line. A result for version 2 would show as a third entry.
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0]["version"], 3);
  EXPECT_TRUE(published[0]["diagnostics"].empty());
  EXPECT_EQ(published[1]["version"], 4);
  EXPECT_EQ(published[1]["diagnostics"].size(), 1u);
}

}  // namespace
}  // namespace vur::lsp::test
