/*
 * Answers the API's requests and serves the web page's own files. A request passes from handle to
 * route, which picks a method by path and verb; that method checks the body if it takes one, calls
 * the consultation service and builds the reply. Helpers refuse bad input by throwing ApiError,
 * and handle alone turns what is thrown into an error reply. A reply about a consultation is
 * written while its Held is still in scope, since state_text reads the live engine.
 */
#include "server/api.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/cp866.h"
#include "platform/real_text.h"
#include "server/api_error.h"
#include "server/json_text.h"
#include "server/web_assets.h"

namespace vur::server {

namespace {

using Json = nlohmann::json;

constexpr const char* kNotANumber = "Неверно задан коэффициент";
constexpr const char* kOutOfRange =
    "Заданный коэффициент не входит\nв допустимые границы интервала";

constexpr const char* kFormulaQuestions = "Требуется задавать вопросы для оценки формулы";
constexpr const char* kReusedValue =
    "Использование ранее запрошенных значений для переменных в формуле.";

// The parameter shares its name with the namespace; before :: the compiler looks up only
// namespaces and types, so the call still reaches cp866::to_utf8.
std::string utf8(std::string_view cp866) {
  return cp866::to_utf8(cp866);
}

Json lines_json(const std::vector<std::string>& lines) {
  Json out = Json::array();
  for (const auto& line : lines) out.push_back(utf8(line));
  return out;
}

ApiResponse json_reply(int status, const Json& body) {
  return {status, "application/json; charset=utf-8", body.dump()};
}

// The body as a JSON object whose members are all among `allowed`.
Json parse_object(const std::string& body, std::initializer_list<const char*> allowed) {
  // With exceptions off, malformed text comes back as a discarded value, which gets its own
  // message here instead of the general one that handle gives for a Json::exception.
  Json doc = Json::parse(body, nullptr, false);
  if (doc.is_discarded()) throw ApiError(400, "тело запроса не является документом JSON");
  if (!doc.is_object()) throw ApiError(400, "ожидается объект JSON");
  // An unexpected member is refused, not ignored, so a misspelt name is reported back to the
  // client by that name.
  for (const auto& [key, value] : doc.items()) {
    bool known = false;
    for (const char* name : allowed) known = known || key == name;
    if (!known) throw ApiError(400, "неизвестный член «" + key + "»");
  }
  return doc;
}

// The reference points into doc, so doc must outlive every use of the result; never pass a
// temporary document.
const std::string& string_member(const Json& doc, const char* name) {
  auto found = doc.find(name);
  if (found == doc.end()) throw ApiError(400, std::string("нет члена «") + name + "»");
  if (!found->is_string()) throw ApiError(400, std::string("«") + name + "» должен быть строкой");
  return found->get_ref<const std::string&>();
}

// A finite number, from a JSON number or a typed text; none for a text that is no number.
std::optional<double> number_from(const Json& value, const char* name) {
  // None and a throw mean different things to the callers: node_answer turns none into a 400,
  // while input_from passes it on as a value that is not a number. A text that from_utf8 cannot
  // convert counts as none too; an infinite number is refused outright.
  double number = 0;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    bool ok = true;
    const std::string text = cp866::from_utf8(value.get_ref<const std::string&>(), &ok);
    auto typed = ok ? parse_typed_number(text) : std::nullopt;
    if (!typed) return std::nullopt;
    number = *typed;
  } else {
    throw ApiError(400, std::string("«") + name + "» должен быть числом или строкой");
  }
  if (!std::isfinite(number)) throw ApiError(400, "число слишком велико");
  return number;
}

// Only these exact spellings match, compared byte by byte in UTF-8. Another text, such as "дА",
// returns none, and node_answer then tries it as a number.
std::optional<Answer> yes_no(const std::string& text) {
  static const std::pair<const char*, Answer> kWords[] = {
      {"да", Answer::yes}, {"Да", Answer::yes}, {"ДА", Answer::yes}, {"yes", Answer::yes},
      {"нет", Answer::no}, {"Нет", Answer::no}, {"НЕТ", Answer::no}, {"no", Answer::no}};
  for (const auto& [word, answer] : kWords)
    if (text == word) return answer;
  return std::nullopt;
}

// An answer to a terminal node's question: да, нет, or a certainty in [-1, 1], checked as the
// certainty entry checks a typed one.
NodeAnswer node_answer(const Json& value) {
  // Words are tried before numbers. The 0 beside a word is a filler: stored_form keeps the
  // certainty for Answer::certainty alone.
  if (value.is_string()) {
    if (auto word = yes_no(value.get_ref<const std::string&>())) return {*word, 0};
  }
  if (!value.is_string() && !value.is_number())
    throw ApiError(400, "«answer» должен быть строкой «да», «нет» или числом");
  auto number = number_from(value, "answer");
  if (!number) throw ApiError(400, kNotANumber);
  // Both ends are allowed, and 1 stays a certainty of 1 without becoming yes. number_from has
  // already refused NaN, which would slip past both comparisons.
  if (*number < -1.0 || *number > 1.0) throw ApiError(400, kOutOfRange);
  return {Answer::certainty, *number};
}

Input input_from(const Json& doc) {
  // Each member found raises given, so two at once are refused at the end even though the later
  // one has overwritten kind: "answer" together with "why" counts 2 and gives 400.
  int given = 0;
  Input input;
  if (auto it = doc.find("answer"); it != doc.end()) {
    ++given;
    input.kind = InputKind::answer;
    input.answer = node_answer(*it);
  }
  if (auto it = doc.find("value"); it != doc.end()) {
    ++given;
    input.kind = InputKind::value;
    // null leaves input.value empty, the same outcome as a text that is no number.
    if (!it->is_null()) input.value = number_from(*it, "value");
  }
  if (auto it = doc.find("why"); it != doc.end()) {
    ++given;
    // Compared as JSON values, so the number 1 or the string "true" is refused as well.
    if (*it != true) throw ApiError(400, "«why» может быть только true");
    input.why = true;
    // WHY is given kind answer, but stored_form goes by the why flag, which lets the same member
    // serve at a question and after a formula.
    input.kind = InputKind::answer;
  }
  if (auto it = doc.find("next"); it != doc.end()) {
    ++given;
    if (*it != true) throw ApiError(400, "«next» может быть только true");
    input.kind = InputKind::choice;
    input.choice = FormulaChoice::next;
  }
  if (given != 1) throw ApiError(400, "ожидается ровно один из «answer», «value», «why», «next»");
  return input;
}

int step_from(const Json& doc) {
  auto it = doc.find("step");
  if (it == doc.end()) throw ApiError(400, "нет члена «step»: номер вопроса, на который дан ответ");
  // The type is checked first, so the comparisons see integers only; 3.0 is a float to the parser
  // and is refused. The upper bound keeps get<int> in range: 4000000000 would not fit a 32-bit
  // int.
  if (!it->is_number_integer() || *it < 0 || *it > 1'000'000'000)
    throw ApiError(400, "«step» должен быть целым неотрицательным числом");
  return it->get<int>();
}

// Writes a bare value, so inside an object the caller must write the key first. write_notices and
// write_need work the same way, while write_why writes its own keys.
void write_lines(JsonText& out, const std::vector<std::string>& cp866_lines) {
  out.begin_array();
  for (const auto& line : cp866_lines) out.string(utf8(line));
  out.end_array();
}

void write_notices(JsonText& out, const std::vector<StepNotice>& notices) {
  out.begin_array();
  for (const StepNotice& n : notices) {
    out.begin_object();
    if (n.kind == StepNotice::Kind::formula_questions) {
      out.key("text").string(kFormulaQuestions).key("type").string("formula_questions");
    } else {
      out.key("text").string(kReusedValue).key("type").string("reused_value");
      out.key("variable").string(utf8(n.variable));
    }
    out.end_object();
  }
  out.end_array();
}

void write_why(JsonText& out, const Step& step) {
  out.key("why").begin_array();
  for (const auto& lines : step.why) write_lines(out, lines);
  out.end_array();
  out.key("why_exhausted").boolean(step.why_exhausted);
}

// Keys go out in alphabetical order, here and in state_text, which is also the order that
// nlohmann::json's sorted objects give the other replies.
void write_need(JsonText& out, const Step& step) {
  switch (step.kind) {
    case StepKind::question:
      out.begin_object().key("node").string(utf8(step.node)).key("notices");
      write_notices(out, step.notices);
      out.key("type").string("question");
      write_why(out, step);
      out.end_object();
      return;
    case StepKind::variable:
      out.begin_object().key("name").string(utf8(step.variable)).key("notices");
      write_notices(out, step.notices);
      out.key("type").string("variable").end_object();
      return;
    case StepKind::formula_choice:
      out.begin_object().key("node").string(utf8(step.node)).key("notices");
      write_notices(out, step.notices);
      out.key("text").string(real_to_text(step.value)).key("type").string("formula_done");
      out.key("value").number(step.value);
      write_why(out, step);
      out.end_object();
      return;
    case StepKind::finished:
    case StepKind::stopped:
      break;
  }
  // state_text asks for a need only while the status is open. For an engine that is over, null
  // still completes the key already written, so the text stays valid JSON.
  out.null();
}

// The state of a consultation, written as text at once: this is the reply to every answer.
std::string state_text(const LiveConsultation& c) {
  JsonText out;
  out.text().reserve(1024);
  out.begin_object();
  if (c.status == "stopped") out.key("error").string(c.error);
  out.key("hash").string(c.version->hash);
  if (c.status == "finished") {
    out.key("how_nodes");
    // The book's nodes are CP866 and are converted by write_lines; the keys of the stored inputs
    // below are already UTF-8, made so by stored_form.
    write_lines(out, c.version->book->how_nodes());
  }
  out.key("id").string(c.id);
  out.key("need");
  if (c.status == "open")
    write_need(out, c.engine->step());
  else
    out.null();
  out.key("questions").begin_array();
  // Only answers to nodes are listed; a WHY and a choice after a formula are passed over. A yes
  // shows certainty 1, a no shows -1, and a typed 0.4 shows 0.4.
  for (const StoredInput& input : c.inputs) {
    if (input.kind != InputKind::answer || input.answer == "why") continue;
    const double certainty = input.answer == "yes"  ? 1.0
                             : input.answer == "no" ? -1.0
                                                    : input.value.value_or(0);
    out.begin_object().key("answer").string(input.answer).key("certainty").number(certainty);
    out.key("node").string(input.key).end_object();
  }
  out.end_array();
  // This is the JSON text made by results_json, put in as it stands; quoting it would hand the
  // client a string instead of an array.
  if (c.status == "finished") out.key("results").raw(c.results);
  out.key("rule_set").string(c.version->name);
  out.key("status").string(c.status);
  // The number the next answer must carry as its step. It counts every input, so after a yes, a
  // WHY and a next it is 3, though questions lists one entry.
  out.key("step").integer(static_cast<long long>(c.inputs.size()));
  out.key("variables").begin_array();
  for (const StoredInput& input : c.inputs) {
    if (input.kind != InputKind::value) continue;
    out.begin_object().key("name").string(input.key).key("value").number(input.value);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  return std::move(out.text());
}

ApiResponse state_reply(int status, const LiveConsultation& c) {
  return {status, "application/json; charset=utf-8", state_text(c)};
}

// /api/consultations/ID/VERB split into its parts.
std::vector<std::string> split_path(const std::string& path) {
  // Starts at 1 to pass over the leading slash. The loop also runs when start equals the length,
  // so a trailing slash yields an empty last part: "/api/rule-sets/" gives three parts, and route
  // finds no page for it. An empty path gives no parts.
  std::vector<std::string> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

// Bytes that are not UTF-8 are replaced, because the default dump would throw on them. handle
// calls this inside its catch clauses, from where an exception would escape to the caller.
std::string error_body(int status, const std::string& message) {
  return Json{{"type", "error"}, {"status", status}, {"message", message}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

Api::Api(ConsultationService& service, std::optional<std::string> help_text)
    : service_(service), help_text_(std::move(help_text)) {}

// The order of the catches matters: ApiError and Json::exception both derive from std::exception,
// so with the last clause first every refusal would become a 500.
ApiResponse Api::handle(const ApiRequest& request) {
  try {
    return route(request);
  } catch (const ApiError& error) {
    return {error.status(), "application/json; charset=utf-8",
            error_body(error.status(), error.what())};
  } catch (const Json::exception&) {
    return {400, "application/json; charset=utf-8", error_body(400, "неверный запрос")};
  } catch (const std::exception& error) {
    return {500, "application/json; charset=utf-8",
            error_body(500, std::string("внутренняя ошибка: ") + error.what())};
  }
}

ApiResponse Api::route(const ApiRequest& request) {
  const std::string& method = request.method;
  // Page files are looked up before the API, so a path known to find_asset never reaches the
  // routes below.
  if (auto asset = find_asset(request.path)) {
    if (method != "GET" && method != "HEAD") throw ApiError(405, "метод не поддерживается");
    return {200, std::string(asset->content_type), std::string(asset->body)};
  }
  const auto parts = split_path(request.path);
  if (parts.size() < 2 || parts[0] != "api") throw ApiError(404, "нет такой страницы");
  auto only = [&](const char* wanted) {
    if (method != wanted) throw ApiError(405, "метод не поддерживается");
  };
  if (parts.size() == 2 && parts[1] == "rule-sets") {
    only("GET");
    return rule_sets();
  }
  if (parts.size() == 2 && parts[1] == "help") {
    only("GET");
    return help();
  }
  if (parts[1] != "consultations") throw ApiError(404, "нет такой страницы");
  if (parts.size() == 2) {
    only("POST");
    return start(request.body);
  }
  // parts has at least three entries from here on. The id is passed on unchecked;
  // ConsultationService::find refuses one of the wrong shape with 404.
  const std::string& id = parts[2];
  if (parts.size() == 3) {
    if (method == "GET") return state(id);
    if (method == "DELETE") return cancel(id);
    throw ApiError(405, "метод не поддерживается");
  }
  if (parts.size() == 4 && parts[3] == "answer") {
    only("POST");
    return answer(id, request.body);
  }
  if (parts.size() == 4 && parts[3] == "how") {
    only("POST");
    return how(id, request.body);
  }
  throw ApiError(404, "нет такой страницы");
}

ApiResponse Api::rule_sets() {
  Json list = Json::array();
  for (const std::string& name : service_.catalog().names()) {
    auto version = service_.catalog().current(name);
    list.push_back({{"name", name},
                    {"hash", version->hash},
                    {"hypotheses", version->book->hypothesis_count()}});
  }
  return json_reply(200, {{"rule_sets", list}});
}

ApiResponse Api::start(const std::string& body) {
  const Json doc = parse_object(body, {"rule_set"});
  Held c = service_.start(string_member(doc, "rule_set"));
  return state_reply(201, *c);
}

// Reading counts as use: find renews last_use, so a client that polls keeps its consultation from
// going idle.
ApiResponse Api::state(const std::string& id) {
  Held c = service_.find(id);
  return state_reply(200, *c);
}

ApiResponse Api::answer(const std::string& id, const std::string& body) {
  // The body is checked in full before the consultation is looked up, so a malformed request
  // neither waits for it nor brings it back from the store.
  const Json doc = parse_object(body, {"step", "answer", "value", "why", "next"});
  const int step = step_from(doc);
  const Input input = input_from(doc);
  Held c = service_.find(id);
  service_.give(c, step, input);
  return state_reply(200, *c);
}

ApiResponse Api::how(const std::string& id, const std::string& body) {
  const Json doc = parse_object(body, {"how"});
  bool ok = true;
  const std::string node = cp866::from_utf8(string_member(doc, "how"), &ok);
  Held c = service_.find(id);
  // Consultation::how requires a finished engine. A consultation brought back from the store has
  // been replayed to its end, so it can answer too.
  if (c->status != "finished") throw ApiError(409, "КАК можно спросить только после результатов");
  HowText text;
  // When the node's text does not convert to CP866, text stays empty and the reply carries empty
  // lists, not an error.
  if (ok) text = c->engine->how(node);
  Json applications = Json::array();
  // lines: the whole explanation as one text, as the command line's protocol gives it.
  Json lines = Json::array();
  if (!text.applications.empty()) lines.push_back(utf8(text.heading));
  for (const auto& block : text.applications) {
    applications.push_back(lines_json(block));
    for (const auto& line : block) lines.push_back(utf8(line));
  }
  for (const auto& line : text.answered) lines.push_back(utf8(line));
  // node repeats the client's own text. heading is null when there are no applications, since it
  // belongs above them only.
  return json_reply(200,
                    {{"type", "how"},
                     {"node", string_member(doc, "how")},
                     {"heading", text.applications.empty() ? Json() : Json(utf8(text.heading))},
                     {"applications", applications},
                     {"answered", lines_json(text.answered)},
                     {"lines", lines}});
}

ApiResponse Api::cancel(const std::string& id) {
  Held c = service_.find(id);
  service_.cancel(c);
  return state_reply(200, *c);
}

ApiResponse Api::help() {
  if (!help_text_) throw ApiError(404, "файл справки не найден");
  return json_reply(200, {{"text", *help_text_},
                          {"positions", {{"results", 40}, {"formula", 50}, {"question", 1000}}}});
}

}  // namespace vur::server
