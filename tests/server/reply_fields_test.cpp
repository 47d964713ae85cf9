// The load generator's reader of replies: it must take the members of the open need and not the
// like-named members nested elsewhere, and refuse any text that is not one JSON object, since a
// reply it wrongly accepts would be counted as a good answer.
#include "../../bench/server/reply_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vur::bench::ReplyFields;
using vur::bench::ReplyReader;

TEST(ReplyReader, TakesTheOpenNeedBesideLikeNamedNestedMembers) {
  // The need's notices carry a "type" of their own before the need's, and every answered
  // question a "node".
  const std::string text =
      R"({"hash":"ab","id":"0123","need":{"node":"фары тусклые","notices":[{"text":"t",)"
      R"("type":"reused_value","variable":"x"}],"type":"question","why":[["a \"b\""]],)"
      R"("why_exhausted":false},"questions":[{"answer":"yes","certainty":1.0,"node":"n"}],)"
      R"("rule_set":"car.rul","status":"open","step":12,"variables":[{"name":"v","value":-2.5e3}]})";
  const auto f = ReplyReader::read(text);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, "0123");
  EXPECT_EQ(f->status, "open");
  EXPECT_EQ(f->step, 12);
  EXPECT_EQ(f->need_type, "question");
  EXPECT_EQ(f->need_key, "фары тусклые");
  EXPECT_EQ(f->type, "");
}

TEST(ReplyReader, ReadsEachKindOfReply) {
  struct Case {
    const char* text;
    ReplyFields want;
  };
  const Case cases[] = {
      {R"({"id":"1","need":{"name":"доход","notices":[],"type":"variable"},"status":"open","step":3})",
       {"1", "open", 3, "", "variable", "доход"}},
      {R"( {"id":"2","need":null,"results":[],"status":"finished","step":7} )",
       {"2", "finished", 7, "", "", ""}},
      {R"({"message":"нет","status":404,"type":"error"})", {"", "", std::nullopt, "error", "", ""}},
      {R"({"status":"open","step":1})", {"", "open", 1, "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto f = ReplyReader::read(c.text);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, c.want.id);
    EXPECT_EQ(f->status, c.want.status);
    EXPECT_EQ(f->step, c.want.step);
    EXPECT_EQ(f->type, c.want.type);
    EXPECT_EQ(f->need_type, c.want.need_type);
    EXPECT_EQ(f->need_key, c.want.need_key);
  }
}

TEST(ReplyReader, RefusesWhatIsNotOneWellFormedObject) {
  const char* const texts[] = {
      "",
      "[]",
      R"({"status":"open","step":1)",
      R"({"status":"open","step":1}x)",
      R"({"status":"open","step":1}{})",
      R"({"status" "open"})",
      R"({"status":"open",})",
      R"({"a":[1,]})",
      R"({"a":tru})",
      R"({"a":-})",
      R"({"a":1.})",
      R"({"a":"\q"})",
      "{\"a\":\"line\nbreak\"}",
      R"({"step":1.5})",
      R"({"a":{"b":[{"c":"unterminated}]}})",
      // A member read here that holds an escape is left to the whole reader.
      R"({"id":"a\"b"})",
  };
  for (const char* text : texts) EXPECT_FALSE(ReplyReader::read(text)) << text;
}

}  // namespace
