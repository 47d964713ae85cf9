// The replies written as text read back as the values written, in the form nlohmann::json
// itself writes them.
#include "server/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace vur::test {
namespace {

using Json = nlohmann::json;

TEST(JsonText, NumbersAsNlohmannWritesThem) {
  // 0.1 + 0.2 needs 17 digits, 0.30000000000000004, to read back equal. Since -0.0 == 0.0, the
  // parsed value cannot show a lost sign; the comparison with dump() can.
  for (double value :
       {0.0, -0.0, 1.0, -1.0, 0.952, 0.3, 1e-5, 123456789.0, 1e300, -2.5e-300, 0.1 + 0.2, 30.0}) {
    server::JsonText out;
    out.number(value);
    EXPECT_EQ(out.text(), Json(value).dump()) << value;
    EXPECT_EQ(Json::parse(out.text()).get<double>(), value);
  }
  // JSON has no notation for infinity or NaN, and dump() gives null for them too.
  for (double value : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    server::JsonText out;
    out.number(value);
    EXPECT_EQ(out.text(), "null");
  }
}

TEST(JsonText, TextsEscapedAndContainersNested) {
  const std::string hostile = "<script>\"a\\b\"\n\t\r\b\f\x01\x1f</script> текст";
  server::JsonText out;
  // nlohmann::json sorts object members by key, so they are written here as a, b, c; in another
  // order the parsed values would still match, but the texts would not.
  out.begin_object().key("a").string(hostile).key("b").begin_array();
  out.begin_array().end_array().begin_object().end_object().integer(-3).boolean(true).null();
  out.number(std::optional<double>()).raw(R"({"x":[1]})").end_array();
  out.key("c").begin_object().key("d").string("").end_object().end_object();
  const Json expected = {
      {"a", hostile},
      {"b", {Json::array(), Json::object(), -3, true, nullptr, nullptr, {{"x", {1}}}}},
      {"c", {{"d", ""}}}};
  EXPECT_EQ(Json::parse(out.text()), expected);
  EXPECT_EQ(out.text(), expected.dump());
}

}  // namespace
}  // namespace vur::test
