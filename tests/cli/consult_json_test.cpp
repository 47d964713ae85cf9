// The JSON document of consult --json against its schema in doc/: every member documented, one
// type for "answer" wherever it stands, the version first, and the HOW record of an answered node.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/consult_command.h"
#include "json_schema_check.h"
#include "support/files.h"

namespace vur::cli {
namespace {

using nlohmann::json;

const std::string kExamples = std::string(VUR_SOURCE_DATA_DIR) + "/examples/";
const std::string kFixtures = std::string(VUR_TEST_FIXTURE_DIR) + "/";

json consult_schema() {
  std::ifstream in(std::string(VUR_SOURCE_DATA_DIR) + "/../doc/consult.schema.json");
  return json::parse(in);
}

struct JsonRun {
  int status;
  json document;
  std::string text;
  std::string err;
};

JsonRun consult_json(std::vector<std::string> args, const std::string& typed = "") {
  args.push_back("--json");
  std::istringstream in(typed);
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_consult(args, in, out, err, false);
  return {status, status == kConsultDone ? json::parse(out.str()) : json(), out.str(), err.str()};
}

std::string errors_text(const std::vector<std::string>& errors) {
  std::string text;
  for (const std::string& e : errors) text += e + "\n";
  return text;
}

// Every value of a member of that name, at any depth.
void members_named(const json& value, const std::string& name, std::vector<json>& found) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (key == name) found.push_back(member);
      members_named(member, name, found);
    }
  } else if (value.is_array()) {
    for (const json& element : value) members_named(element, name, found);
  }
}

// The documents of the examples and of the file of every kind: with HOW, WHY NOT of every
// hypothesis (one run each) and the sensitivity; made once for the tests that read them.
std::vector<JsonRun> make_many_documents() {
  std::vector<JsonRun> documents;
  struct Set {
    std::string rules, answers;
    bool sensitivity;
    std::size_t why_not_step;  // WHY NOT of every so many hypotheses
  };
  // The sensitivity of the large file reruns a hundred consultations: it adds nothing new.
  const Set sets[] = {
      {kExamples + "car.rul", kFixtures + "cli/car.answers", true, 1},
      {kExamples + "loan.rul", kFixtures + "cli/loan.answers", true, 1},
      {kExamples + "triage.rul", kFixtures + "cli/triage-cp866.answers", true, 1},
      {kFixtures + "outputs/many_kinds.rul", kFixtures + "outputs/many_kinds.answers", false, 9},
  };
  for (const Set& set : sets) {
    std::vector<std::string> args{set.rules, "--answers", set.answers, "--how"};
    if (set.sensitivity) args.push_back("--sensitivity");
    const JsonRun plain = consult_json(args);
    EXPECT_EQ(plain.status, kConsultDone) << plain.err;
    documents.push_back(plain);
    const json& results = plain.document["results"];
    for (std::size_t i = 0; i < results.size(); i += set.why_not_step) {
      const JsonRun why_not = consult_json({set.rules, "--answers", set.answers, "--why-not",
                                            results[i]["hypothesis"].get<std::string>()});
      EXPECT_EQ(why_not.status, kConsultDone) << why_not.err;
      documents.push_back(why_not);
    }
  }
  return documents;
}

const std::vector<JsonRun>& many_documents() {
  static const std::vector<JsonRun> documents = make_many_documents();
  return documents;
}

TEST(ConsultJson, EveryDocumentFitsTheSchemaInDoc) {
  const json schema = consult_schema();
  std::set<std::string> reasons;
  for (const JsonRun& run : many_documents()) {
    EXPECT_EQ(errors_text(test::schema_errors(schema, run.document)), "");
    std::vector<json> found;
    members_named(run.document, "reason", found);
    for (const json& r : found) reasons.insert(r.get<std::string>());
  }
  // The documents reach deep enough to try the schema's lists of reasons.
  for (const char* reason : {"answered", "values", "no_rules", "no_rule_value", "under_way",
                             "value", "premise_without_value", "zero_premise", "rounded_to_zero",
                             "non_reversible_cut", "zero_certainty", "unknown_polarity",
                             "unknown_reversibility", "relation_failed", "unknown_kind"})
    EXPECT_TRUE(reasons.count(reason)) << reason;
}

TEST(ConsultJson, TheVersionComesFirstInEveryDocument) {
  for (const JsonRun& run : many_documents())
    EXPECT_EQ(run.text.substr(0, 17), "{\n  \"version\": 1,");
}

TEST(ConsultJson, AnAnswerIsItsFormWhereverItStands) {
  for (const JsonRun& run : many_documents()) {
    std::vector<json> answers;
    members_named(run.document, "answer", answers);
    for (const json& answer : answers) {
      ASSERT_TRUE(answer.is_string()) << answer;
      EXPECT_TRUE(answer == "yes" || answer == "no" || answer == "certainty") << answer;
    }
  }
}

TEST(ConsultJson, TheHowOfAnAnsweredHypothesisIsTheRecordOfTheAnswer) {
  test::TempDir dir;
  // "жар" is a hypothesis and a terminal node: it is asked, and its result is the answer.
  dir.write("kb.rul", test::cp("hypotesis_node(\"жар\")\r\nhypotesis_node(\"грипп\")\r\n"
                               "vur(\"s\",\"д\",\"грипп\",\"pos\",\"жар\",\"empty\",\"empty\",0.5)"
                               "\r\nterminal_node(\"жар\")\r\n"));
  struct Case {
    std::string typed;
    json how;
  };
  const Case cases[] = {
      {"да\n", json::parse(R"([{"answer": "yes", "certainty": 1.0,
          "text": ["ВЫ СКАЗАЛИ, ЧТО: ", " жар", "С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: 1"]}])")},
      {"0.4\n", json::parse(R"([{"answer": "certainty", "certainty": 0.4,
          "text": ["ВЫ СКАЗАЛИ, ЧТО: ", " жар", "С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: 0.4"]}])")},
  };
  for (const Case& c : cases) {
    const JsonRun run = consult_json({"kb.rul", "--how"}, c.typed);
    ASSERT_EQ(run.status, kConsultDone) << run.err;
    EXPECT_EQ(run.document["results"][0]["how"], c.how);
    // The derived hypothesis keeps its rule records.
    EXPECT_EQ(run.document["results"][1]["how"][0]["kind"], "s");
    EXPECT_EQ(errors_text(test::schema_errors(consult_schema(), run.document)), "");
  }
  // The lines form shows the same record under the result.
  std::istringstream in("да\n");
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_consult({"kb.rul", "--how"}, in, out, err, false), kConsultDone) << err.str();
  EXPECT_EQ(out.str().substr(0, out.str().find("грипп")),
            "жар: 1\n  ВЫ СКАЗАЛИ, ЧТО: \n   жар\n  С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: 1\n");
}

// The validator itself: each keyword the schemas use turns a document away when it breaks it.
TEST(SchemaCheck, EachKeywordRefusesWhatBreaksIt) {
  const json schema = json::parse(R"({
    "type": "object", "required": ["a"], "additionalProperties": false,
    "properties": {
      "a": {"type": ["integer", "null"], "minimum": 0, "maximum": 9},
      "b": {"enum": ["x", "y"]},
      "c": {"type": "array", "items": {"$ref": "#/$defs/d"}},
      "e": {"const": 1},
      "f": {"oneOf": [{"type": "string"}, {"type": "number"}]}
    },
    "$defs": {"d": {"type": "string"}}
  })");
  EXPECT_TRUE(test::schema_errors(schema, json::parse(R"({"a": 3, "b": "x", "c": ["s"],
                                                         "e": 1, "f": 2})"))
                  .empty());
  EXPECT_TRUE(test::schema_errors(schema, json::parse(R"({"a": null})")).empty());
  const char* broken[] = {
      R"([])",
      R"({})",
      R"({"a": 1.5})",
      R"({"a": -1})",
      R"({"a": 10})",
      R"({"a": "1"})",
      R"({"a": 1, "z": 0})",
      R"({"a": 1, "b": "z"})",
      R"({"a": 1, "c": [1]})",
      R"({"a": 1, "e": 2})",
      R"({"a": 1, "f": true})",
  };
  for (const char* document : broken)
    EXPECT_FALSE(test::schema_errors(schema, json::parse(document)).empty()) << document;
  EXPECT_FALSE(test::schema_errors(json::parse(R"({"pattern": "x"})"), json(1)).empty());
  EXPECT_FALSE(test::schema_errors(json::parse(R"({"$ref": "#/$defs/none"})"), json(1)).empty());
}

}  // namespace
}  // namespace vur::cli
