// Finished consultations written as answers files (KEY = VALUE a line, the form `vurshell consult
// --answers` reads), one file per consultation named by its id, so that real consultations can
// be replayed as test cases.
#pragma once

#include <filesystem>

#include "server/consultation_store.h"

namespace vur::server {

// The answers file text (UTF-8) of a consultation's inputs: each final answer and each value,
// in the order given. A WHY is no answer and is left out, as is a value that was not a number.
std::string answers_file_text(const StoredConsultation& consultation);

// Writes DIR/<id>.answers for every finished consultation; returns how many. Throws
// std::filesystem::filesystem_error when the directory cannot be made or a file written.
std::size_t export_cases(ConsultationStore& store, const std::filesystem::path& dir);

}  // namespace vur::server
