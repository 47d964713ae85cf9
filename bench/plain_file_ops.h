// The plain operations the rule-file paths are measured against: what the hardware and the
// kernel take for the same bytes with no format at all.
#pragma once

#include <cstddef>
#include <string>

namespace vur::bench {

// Reads the whole file into memory and counts its line ends.
std::size_t read_and_count_lines(const std::string& path);

// Copies the file block by block, as cp does, and syncs the copy to the disk.
void copy_and_sync(const std::string& from, const std::string& to);

std::size_t file_size(const std::string& path);

}  // namespace vur::bench
