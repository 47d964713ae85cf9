/*
 * Lets a host program drive a consultation by JSON objects, one on each line. Protocol::run looks
 * at the current need of a ConsultationSession, meets it from the answers file or else from the
 * host, and repeats until the session is finished or stopped. The session changes that need in
 * place with each step, so values taken from it are copied before the session is called. The
 * answers are recorded on the way, because the results and the later why_not reruns are built from
 * them. After the results the program goes on serving how and why_not requests until the input
 * ends.
 */
#include "cli/consult_protocol.h"

#include <cmath>
#include <sstream>

#include "cli/consult_command.h"
#include "cli/consult_report.h"
#include "cli/consult_trace.h"
#include "cli/node_names.h"
#include "cli/replay_io.h"
#include "cli/why_not.h"
#include "engine/infer/consultation.h"
#include "engine/infer/explanations.h"
#include "platform/cp866.h"
#include "platform/memory_use.h"
#include "platform/real_text.h"
#include "seam/consultation_session.h"

namespace vur::cli {

namespace {

const char* const kBadAnswer = "Неверно задан ответ";
const char* const kOutOfRange = "Заданный коэффициент не входит в допустимые границы интервала";

// An array of levels, each itself an array of lines, so the host can tell where one explanation
// ends and the next begins.
Json why_json(const Need& need) {
  Json levels = Json::array();
  for (const auto& level : need.why) {
    Json lines = Json::array();
    for (const auto& line : level) lines.push_back(utf8(line));
    levels.push_back(std::move(lines));
  }
  return levels;
}

Json notices_json(const Need& need) {
  Json notices = Json::array();
  for (const SessionNotice& notice : need.notices) {
    if (notice.kind == SessionNotice::Kind::formula_questions)
      notices.push_back({{"type", "formula_questions"},
                         {"text", "Требуется задавать вопросы для оценки формулы"}});
    else
      notices.push_back(
          {{"type", "reused_value"},
           {"variable", utf8(notice.variable)},
           {"text", "Использование ранее запрошенных значений для переменных в формуле."}});
  }
  return notices;
}

// One object a line, flushed at once: the host waits for it.
class ProtocolOut {
 public:
  explicit ProtocolOut(std::ostream& out) : out_(out) {}
  void send(const Json& object) {
    // The version is set here, so the callers pass only the members of their own message.
    Json line = {{"version", kProtocolVersion}};
    line.update(object);
    // Dumping without indentation keeps the object on one line, which the framing relies on. The
    // replace handler puts a substitute character for invalid UTF-8, where the default one would
    // throw.
    out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    out_.flush();
  }
  void error(const std::string& message) { send({{"type", "error"}, {"message", message}}); }

 private:
  std::ostream& out_;
};

// What a line from the host asks for; none after an error was sent for it.
struct Request {
  std::string member;  // "answer", "why", "value", "next", "how"
  Json value;
};

// Parses with exceptions off, so malformed text comes back as a discarded value. The line
// {"answer": "да"} gives the member answer with the value "да"; an object with no member or with
// two is refused.
std::optional<Request> read_request(const std::string& line, ProtocolOut& out) {
  Json object = Json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    out.error("строка не является объектом JSON");
    return std::nullopt;
  }
  if (object.size() != 1) {
    out.error("объект должен иметь ровно один член: answer, why, value, next или how");
    return std::nullopt;
  }
  auto it = object.begin();
  return Request{it.key(), it.value()};
}

// A string has to be a yes or no word and a certainty has to be a JSON number: "0.5" in quotes is
// refused, and so is почему, since WHY has a member of its own. Each way to no result has already
// sent its error.
std::optional<NodeAnswer> node_answer(const Json& value, ProtocolOut& out) {
  if (value.is_string()) {
    bool ok = true;
    const std::string word = cp866::from_utf8(value.get<std::string>(), &ok);
    if (ok)
      if (auto yes_no = yes_no_word(trim_blanks(word))) return NodeAnswer{*yes_no};
    out.error(kBadAnswer);
    return std::nullopt;
  }
  if (value.is_number()) {
    const double c = value.get<double>();
    if (c >= -1.0 && c <= 1.0) return NodeAnswer{Answer::certainty, c};
    out.error(kOutOfRange);
    return std::nullopt;
  }
  out.error(kBadAnswer);
  return std::nullopt;
}

// Refers to the caller's store, answers and streams, which have to outlive it, and owns the
// session and the record of the answers.
class Protocol {
 public:
  Protocol(const std::string& file_name, FactStore& store, AnswersFile& answers, std::istream& in,
           std::ostream& out, SessionLimits limits)
      : file_name_(file_name),
        store_(store),
        answers_(answers),
        in_(in),
        out_(out),
        session_(store, limits) {}

  int run() {
    // The session's need is one object, which each step changes in place.
    const Need& need = session_.start();
    for (;;) {
      if (need.kind == NeedKind::finished) return results();
      // Whatever made the session stop, its text goes to the host and the exit status is that of
      // lack of memory.
      if (need.kind == NeedKind::stopped) {
        out_.error(utf8(need.error));
        return kConsultOutOfMemory;
      }
      // The answers file comes first, so the host sees only the needs that it leaves open.
      if (!taken_from_answers_file(need) && !ask(need)) return input_ended(need);
    }
  }

 private:
  // What became of a request: refused leaves the session as it was, explained has passed a WHY to
  // it with the need still open, met has moved it on.
  enum class Outcome { refused, explained, met };

  // Gives the answer the answers file holds for the need; false when it holds none.
  bool taken_from_answers_file(const Need& need) {
    // The helpers return nothing; the comma expression calls them and then yields true.
    if (need.kind == NeedKind::question)
      if (auto given = answers_.take_node(need.node)) return answer(need.node, *given), true;
    if (need.kind == NeedKind::variable)
      if (auto given = answers_.take_variable(need.variable))
        return give_value(need.variable, *given), true;
    return false;
  }

  Json need_json(const Need& need) {
    switch (need.kind) {
      case NeedKind::question:
        return {{"type", "question"},
                {"node", utf8(need.node)},
                {"why", why_json(need)},
                {"why_exhausted", need.why_exhausted},
                {"notices", notices_json(need)}};
      case NeedKind::variable:
        return {
            {"type", "variable"}, {"name", utf8(need.variable)}, {"notices", notices_json(need)}};
      // Only formula_choice gets here, since run returns on finished and stopped before it asks.
      default:
        return {{"type", "formula_done"},
                {"node", utf8(need.node)},
                {"value", json_number(need.value)},
                {"text", real_to_text(need.value)},
                {"why", why_json(need)}};
    }
  }

  // The next line that is not blank, without its CR; false at the end of the input.
  bool next_line(std::string& line) {
    // The CR goes first, so that an empty line with a CR LF end counts as blank too.
    while (std::getline(in_, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") != std::string::npos) return true;
    }
    return false;
  }

  // Sends the need and reads lines until one meets it; after a refused line or a WHY the need is
  // sent again (with the WHY level it gained). False when the input ends first.
  bool ask(const Need& need) {
    for (;;) {
      // need is a reference to the session's own object, so after a WHY this sends the changed
      // state, not a repetition of the old one.
      out_.send(need_json(need));
      std::string line;
      if (!next_line(line)) return false;
      const auto request = read_request(line, out_);
      // An empty request means read_request has already sent the error; the loop then just sends
      // the need again.
      if (request && meet(need, *request) == Outcome::met) return true;
    }
  }

  Outcome meet(const Need& need, const Request& request) {
    // A variable cannot be asked why: for that need the request falls through to the refusal at
    // the end.
    if (request.member == "why" &&
        (need.kind == NeedKind::question || need.kind == NeedKind::formula_choice)) {
      // Compares with the JSON value true, so 1 or "true" is refused.
      if (request.value != true) return refuse("why: ожидается true");
      // Goes straight to the session and not through answer below, which would record the WHY as
      // an answer given.
      if (need.kind == NeedKind::question)
        session_.answer(NodeAnswer{Answer::why});
      else
        session_.choose(FormulaChoice::why);
      return Outcome::explained;
    }
    if (need.kind == NeedKind::question && request.member == "answer") {
      const auto given = node_answer(request.value, out_);
      if (!given) return Outcome::refused;
      answer(need.node, *given);
      return Outcome::met;
    }
    if (need.kind == NeedKind::variable && request.member == "value") {
      // The type is tested first because get<double> throws for a value that is no number.
      if (!request.value.is_number() || !std::isfinite(request.value.get<double>()))
        return refuse("value: ожидается число");
      give_value(need.variable, request.value.get<double>());
      return Outcome::met;
    }
    if (need.kind == NeedKind::formula_choice && request.member == "next") {
      if (request.value != true) return refuse("next: ожидается true");
      session_.choose(FormulaChoice::next);
      return Outcome::met;
    }
    return refuse("«" + request.member + "» здесь не ожидается");
  }

  // Copies taken: the session's next need overwrites the one they come from.
  void answer(std::string node, const NodeAnswer& given) {
    // Yes is recorded as 1.0 and no as -1.0, as LineConsultationIo does it, so the report treats
    // both kinds of consultation alike.
    questions_.push_back(AskedQuestion{std::move(node), given.kind,
                                       given.kind == Answer::yes  ? 1.0
                                       : given.kind == Answer::no ? -1.0
                                                                  : given.certainty});
    session_.answer(given);
  }
  void give_value(std::string name, double value) {
    variables_.push_back(AskedVariable{std::move(name), value});
    session_.value(value);
  }

  Outcome refuse(const std::string& message) {
    out_.error(message);
    return Outcome::refused;
  }

  // Also reached when the input ends at a formula choice, which LineConsultationIo instead takes
  // as going on.
  int input_ended(const Need& need) {
    const std::string open = need.kind == NeedKind::variable
                                 ? "значение переменной " + utf8(need.variable)
                                 : utf8(need.node);
    out_.error("ввод кончился, а вопрос остался без ответа: " + open);
    return kConsultInputEnded;
  }

  int results() {
    const std::vector<std::optional<double>> values = session_.hypothesis_values();
    ConsultReport report{file_name_, store_, values, questions_, variables_};
    std::ostringstream document;
    write_json_report(document, report, true);
    // The report writer produces text, so it is parsed back to merge its members into the results
    // object and send everything as one line. Should the text not parse, the object goes out with
    // its type alone.
    const Json members = Json::parse(document.str(), nullptr, false);
    Json object = {{"type", "results"}};
    if (members.is_object()) object.update(members);
    out_.send(object);
    std::string line;
    // From here on the end of input is the normal end, and a bad request costs only an error
    // message.
    while (next_line(line)) {
      const auto request = read_request(line, out_);
      if (!request) continue;
      if ((request->member != "how" && request->member != "why_not") ||
          !request->value.is_string()) {
        out_.error("после результатов ожидается {\"how\": УЗЕЛ} или {\"why_not\": УЗЕЛ}");
        continue;
      }
      if (request->member == "how")
        how(request->value.get<std::string>());
      else
        why_not(request->value.get<std::string>());
    }
    return kConsultDone;
  }

  void how(const std::string& node_utf8) {
    bool ok = true;
    const std::string node = cp866::from_utf8(node_utf8, &ok);
    const std::vector<std::string> lines = how_lines(store_, store_, node);
    // An unknown node and a node without an explanation get the same error, because both give no
    // lines.
    if (!ok || lines.empty()) {
      out_.error("«" + node_utf8 + "»: для этого узла нет объяснения");
      return;
    }
    Json text = Json::array();
    for (const auto& line : lines) text.push_back(utf8(line));
    out_.send({{"type", "how"}, {"node", node_utf8}, {"lines", std::move(text)}});
  }

  // The consultation run again with the answers it got, its steps written down for the node.
  void why_not(const std::string& node_utf8) {
    bool ok = true;
    const std::string node = cp866::from_utf8(node_utf8, &ok);
    if (!ok || !names_a_node(store_, node)) {
      out_.error("«" + node_utf8 + "» нет среди узлов набора правил");
      return;
    }
    // The rerun works on a copy, so store_ keeps the state of the real consultation for later how
    // and why_not requests.
    FactStore work = store_;
    const auto recorded = recorded_answers(questions_);
    const auto values = recorded_values(variables_);
    const AskedQuestion none;
    ReplayIo replay(recorded, values, answers_, none);
    TracingIo tracing(replay, work);
    tracing.trace_node(node, is_hypothesis(store_, node));
    // The values returned are not needed; the run serves to fill the trace that why_not_json
    // reads.
    evaluate_hypotheses(work, tracing);
    out_.send({{"type", "why_not"},
               {"node", node_utf8},
               {"why_not", why_not_json(work, node, tracing.traced())}});
  }

  const std::string& file_name_;
  FactStore& store_;
  AnswersFile& answers_;
  std::istream& in_;
  ProtocolOut out_;
  ConsultationSession session_;
  // In the order they were given; both lists feed the report and are replayed by why_not.
  std::vector<AskedQuestion> questions_;
  std::vector<AskedVariable> variables_;
};

}  // namespace

int run_protocol(const std::string& file_name, FactStore& store, AnswersFile& answers,
                 std::istream& in, std::ostream& out, SessionLimits limits) {
  // A limit of 0 means none was given and becomes the resident limit of the machine; the step
  // limit is passed on as it is.
  if (limits.memory_bytes == 0) limits.memory_bytes = memory_limit_of_machine().resident;
  return Protocol(file_name, store, answers, in, out, limits).run();
}

}  // namespace vur::cli
