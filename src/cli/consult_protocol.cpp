#include "cli/consult_protocol.h"

#include <cmath>
#include <sstream>

#include "cli/consult_command.h"
#include "cli/consult_report.h"
#include "cli/consult_trace.h"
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
    Json line = {{"version", kProtocolVersion}};
    line.update(object);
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
    const Need* need = &session_.start();
    for (;;) {
      switch (need->kind) {
        case NeedKind::question:
          if (auto given = answers_.take_node(need->node)) {
            need = &answer(need->node, *given);
            continue;
          }
          if (!ask(*need, question_json(*need))) return input_ended(*need);
          break;
        case NeedKind::variable:
          if (auto given = answers_.take_variable(need->variable)) {
            variables_.push_back(AskedVariable{need->variable, given});
            need = &session_.value(given);
            continue;
          }
          if (!ask(*need, {{"type", "variable"},
                           {"name", utf8(need->variable)},
                           {"notices", notices_json(*need)}}))
            return input_ended(*need);
          break;
        case NeedKind::formula_choice:
          if (!ask(*need, formula_json(*need))) return input_ended(*need);
          break;
        case NeedKind::finished:
          return results();
        case NeedKind::stopped:
          out_.error(utf8(need->error));
          return kConsultOutOfMemory;
      }
      need = next_;
    }
  }

 private:
  Json question_json(const Need& need) {
    return {{"type", "question"},
            {"node", utf8(need.node)},
            {"why", why_json(need)},
            {"why_exhausted", need.why_exhausted},
            {"notices", notices_json(need)}};
  }
  Json formula_json(const Need& need) {
    return {{"type", "formula_done"},
            {"node", utf8(need.node)},
            {"value", json_number(need.value)},
            {"text", real_to_text(need.value)},
            {"why", why_json(need)}};
  }

  // Sends the object and reads lines until one meets the need; false when the input ends.
  bool ask(const Need& need, Json object) {
    for (;;) {
      out_.send(object);
      for (;;) {
        std::string line;
        if (!std::getline(in_, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const auto request = read_request(line, out_);
        if (!request) break;  // the need again
        if (const Need* after = meet(need, *request)) {
          if (after == &need && after->kind == need.kind && request->member == "why") {
            object = need.kind == NeedKind::question ? question_json(need) : formula_json(need);
            break;
          }
          next_ = after;
          return true;
        }
        break;
      }
    }
  }

  // The need met by the request, or null after an error was sent.
  const Need* meet(const Need& need, const Request& request) {
    if (request.member == "why" &&
        (need.kind == NeedKind::question || need.kind == NeedKind::formula_choice)) {
      if (request.value != true) return fail("why: ожидается true");
      return need.kind == NeedKind::question ? &session_.answer(NodeAnswer{Answer::why})
                                             : &session_.choose(FormulaChoice::why);
    }
    if (need.kind == NeedKind::question && request.member == "answer") {
      const auto given = node_answer(request.value, out_);
      return given ? &answer(need.node, *given) : nullptr;
    }
    if (need.kind == NeedKind::variable && request.member == "value") {
      if (!request.value.is_number() || !std::isfinite(request.value.get<double>()))
        return fail("value: ожидается число");
      const double value = request.value.get<double>();
      variables_.push_back(AskedVariable{need.variable, value});
      return &session_.value(value);
    }
    if (need.kind == NeedKind::formula_choice && request.member == "next") {
      if (request.value != true) return fail("next: ожидается true");
      return &session_.choose(FormulaChoice::next);
    }
    return fail("«" + request.member + "» здесь не ожидается");
  }

  const Need& answer(const std::string& node, const NodeAnswer& given) {
    questions_.push_back(AskedQuestion{node, given.kind,
                                       given.kind == Answer::yes  ? 1.0
                                       : given.kind == Answer::no ? -1.0
                                                                  : given.certainty});
    return session_.answer(given);
  }

  const Need* fail(const std::string& message) {
    out_.error(message);
    return nullptr;
  }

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
    const Json members = Json::parse(document.str(), nullptr, false);
    Json object = {{"type", "results"}};
    if (members.is_object()) object.update(members);
    out_.send(object);
    std::string line;
    while (std::getline(in_, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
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
    bool hypothesis = false;
    for (const HypotesisNode& h : store_.hypotesis_node) hypothesis = hypothesis || h.text == node;
    if (!ok || (!hypothesis && store_.rule_index().find(node) == kNoNode)) {
      out_.error("«" + node_utf8 + "» нет среди узлов набора правил");
      return;
    }
    FactStore work = store_;
    const auto recorded = recorded_answers(questions_);
    const auto values = recorded_values(variables_);
    const AskedQuestion none;
    ReplayIo replay(recorded, values, answers_, none);
    TracingIo tracing(replay, work);
    tracing.trace_node(node, hypothesis);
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
  const Need* next_ = nullptr;
  std::vector<AskedQuestion> questions_;
  std::vector<AskedVariable> variables_;
};

}  // namespace

int run_protocol(const std::string& file_name, FactStore& store, AnswersFile& answers,
                 std::istream& in, std::ostream& out, SessionLimits limits) {
  if (limits.memory_bytes == 0) limits.memory_bytes = memory_limit_of_machine().resident;
  return Protocol(file_name, store, answers, in, out, limits).run();
}

}  // namespace vur::cli
