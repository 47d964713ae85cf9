#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp866.h"

namespace vur::cli {
namespace {

// Texts whose form in a document depends on every rule of the dump: plain and non-ASCII UTF-8,
// the escaped characters, other control characters, DEL, and byte runs that are no UTF-8 (an
// overlong form, a surrogate, a code point past U+10FFFF, a cut sequence, a lone continuation).
const std::vector<std::string> kTexts = {
    "",
    "plain",
    "Жар 12 «да»",
    "€ and 😀",
    "quote \" only",
    "backslash \\ only, and a slash /",
    "tab\tnew line\ncarriage\rback\bfeed\f",
    std::string("nul \0 one \x01 unit \x1f", 19),
    "del \x7f",
    "overlong \xc0\x80",
    "overlong \xe0\x80\x80",
    "surrogate \xed\xa0\x80",
    "past \xf4\x90\x80\x80",
    "cut \xd0",
    "cut \xe2\x82",
    "lone \x80",
    "bad lead \xff",
};

std::string written(void (*write)(JsonWriter&)) {
  std::ostringstream out;
  {
    JsonWriter w(out);
    write(w);
  }
  return out.str();
}

// Every scalar written straight reads as the dump of the same document made of Json values.
TEST(JsonWriter, ScalarsWrittenStraightAreTheDumpsBytes) {
  Json expected = Json::object();
  Json strings = Json::array();
  for (const std::string& text : kTexts) strings.push_back(text);
  expected["strings"] = strings;
  expected[kTexts[2]] = kTexts[4];  // keys are strings too
  expected["ключ \x01"] = nullptr;
  const std::vector<double> numbers = {0.0,  1.0,    -1.0, 0.1,  -0.3,     1e300,
                                       1e-7, 123.25, 0.6,  12.0, 1.0 / 3.0};
  Json number_list = Json::array();
  for (double n : numbers) number_list.push_back(n);
  expected["numbers"] = number_list;
  expected["not numbers"] = Json::array({std::nan(""), std::numeric_limits<double>::infinity()});
  expected["cp866"] = cp866::to_utf8("Жар \x01 \"к\""_cp);
  // Every CP866 byte alone, then all of them in one text.
  std::vector<std::string> cp866_texts;
  std::string every_byte;
  for (int b = 0; b < 256; ++b) {
    cp866_texts.emplace_back(1, static_cast<char>(b));
    every_byte += static_cast<char>(b);
  }
  cp866_texts.push_back(every_byte);
  Json cp866_list = Json::array();
  for (const std::string& text : cp866_texts) cp866_list.push_back(cp866::to_utf8(text));
  expected["every cp866 byte"] = cp866_list;

  std::ostringstream out;
  {
    JsonWriter w(out);
    w.begin_object();
    w.key("strings");
    w.begin_array();
    for (const std::string& text : kTexts) w.string(text);
    w.end_array();
    w.key(kTexts[2]);
    w.string(kTexts[4]);
    w.key("ключ \x01");
    w.null();
    w.key("numbers");
    w.begin_array();
    for (double n : numbers) w.number(n);
    w.end_array();
    w.key("not numbers");
    w.begin_array();
    w.number(std::nan(""));
    w.number(std::numeric_limits<double>::infinity());
    w.end_array();
    w.key("cp866");
    w.cp866_string("Жар \x01 \"к\""_cp);
    w.key("every cp866 byte");
    w.begin_array();
    for (const std::string& text : cp866_texts) w.cp866_string(text);
    w.end_array();
    w.end_object();
  }
  EXPECT_EQ(out.str(), expected.dump(2, ' ', false, Json::error_handler_t::replace));
}

TEST(JsonWriter, EmptyContainersAndNesting) {
  const std::string text = written([](JsonWriter& w) {
    w.begin_array();
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.null();
    w.end_array();
    w.end_object();
    w.end_array();
  });
  EXPECT_EQ(text, Json::parse(R"([{}, [], {"a": [null]}])").dump(2));
}

// Elements made in pieces on several threads read as the same elements written one by one,
// whether the array had elements before them or not, and at any depth.
TEST(JsonWriter, ElementsInPiecesAreTheElementsOneByOne) {
  const auto element = [](JsonWriter& w, std::size_t i) {
    w.begin_object();
    w.key("n");
    w.number(static_cast<double>(i) / 3);
    w.key("text");
    w.cp866_string(i % 2 ? "Жар \"" + std::to_string(i) + "\"" : std::to_string(i));
    w.key("list");
    w.begin_array();
    if (i % 3) w.null();
    w.end_array();
    w.end_object();
  };
  const auto document = [&](std::size_t before, std::size_t count, std::size_t per_piece,
                            unsigned threads) {
    std::ostringstream out;
    {
      JsonWriter w(out);
      w.begin_object();
      w.key("outer");
      w.begin_array();
      w.begin_array();  // two deep
      for (std::size_t i = 0; i < before; ++i) element(w, 1000 + i);
      write_elements_in_pieces(w, count, per_piece, threads, element);
      w.string("after");
      w.end_array();
      w.end_array();
      w.end_object();
    }
    return out.str();
  };
  for (const std::size_t before : {0, 2})
    for (const std::size_t count : {0, 1, 5, 40}) {
      const std::string one_by_one = document(before, count, 1, 1);
      for (const std::size_t per_piece : {1, 3, 16, 64})
        EXPECT_EQ(document(before, count, per_piece, 3), one_by_one)
            << before << " before, " << count << " in pieces of " << per_piece;
    }
  // An array of no elements but those made in pieces.
  const auto alone = [&](std::size_t count, unsigned threads) {
    std::ostringstream out;
    {
      JsonWriter w(out);
      w.begin_array();
      write_elements_in_pieces(w, count, 4, threads, element);
      w.end_array();
    }
    return out.str();
  };
  for (const std::size_t count : {0, 1, 9}) EXPECT_EQ(alone(count, 4), alone(count, 1)) << count;
}

}  // namespace
}  // namespace vur::cli
