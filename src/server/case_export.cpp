/*
 * Turns stored consultations into answers files, a line for each usable input. answers_file_text
 * only builds the text; export_cases lists the finished consultations, reads each again by its id
 * and overwrites its file in the directory.
 */
#include "server/case_export.h"

#include <fstream>

#include "platform/real_text.h"

namespace vur::server {

std::string answers_file_text(const StoredConsultation& c) {
  std::string text = "# " + c.rule_set + ", version " + c.hash + ", consultation " + c.id + "\n";
  for (const StoredInput& input : c.inputs) {
    std::string value;
    // A WHY, a next and a value without a number match none of these branches and reach the
    // continue at the end.
    if (input.kind == InputKind::answer && input.answer == "yes") value = "да";
    else if (input.kind == InputKind::answer && input.answer == "no") value = "нет";
    else if (input.kind == InputKind::answer && input.answer == "certainty" && input.value)
      value = real_to_text(*input.value);
    else if (input.kind == InputKind::value && input.value) value = real_to_text(*input.value);
    else continue;
    // A key on more lines than one cannot stand in the file.
    if (input.key.find_first_of("\r\n") != std::string::npos) {
      text += "# (an answer to a node whose text has a line break is left out)\n";
      continue;
    }
    text += input.key + " = " + value + "\n";
  }
  return text;
}

std::size_t export_cases(ConsultationStore& store, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::size_t written = 0;
  for (const StoredConsultation& listed : store.with_status("finished")) {
    auto c = store.find(listed.id);
    if (!c) continue;
    const auto path = dir / (c->id + ".answers");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << answers_file_text(*c);
    // Closed before the check, because buffered text may fail to reach the disk only at the flush
    // that close performs.
    out.close();
    if (!out)
      throw std::filesystem::filesystem_error("cannot write", path,
                                              std::make_error_code(std::errc::io_error));
    ++written;
  }
  return written;
}

}  // namespace vur::server
