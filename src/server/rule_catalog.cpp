/*
 * Loads rule files and keeps each loaded version under a hash of its text, so that a consultation
 * can go on with the version it began with after the file changes. The constructor loads the files
 * given; current() looks at the file again on each call and loads it anew when its time or size
 * differs. Both go through read() and load(), while adopt() hands load() a text directly. Once the
 * constructor is done, load() must be called with mutex_ held, since it changes versions_.
 */
#include "server/rule_catalog.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::server {

std::string text_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char digits[17];
  // Padded with zeros to 16 digits, which with the closing null fill the 17 bytes.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

RuleCatalog::RuleCatalog(const std::vector<std::filesystem::path>& files) {
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    // The key is the file name without its directory, so a/x.rul and b/x.rul clash.
    if (files_.count(name) != 0) throw std::invalid_argument("two rule files named " + name);
    File file{path, std::filesystem::last_write_time(path), std::filesystem::file_size(path), {}};
    file.version = load(name, read(path));
    files_.emplace(name, std::move(file));
  }
}

std::string RuleCatalog::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return rule_file_text(std::move(bytes).str(), cp866::from_utf8(path.string()));
}

std::shared_ptr<const RuleVersion> RuleCatalog::load(const std::string& name,
                                                     const std::string& text) {
  const std::string hash = text_hash(text);
  // The same text gives back the version already held, under the name it was first loaded with.
  if (auto known = versions_.find(hash); known != versions_.end()) return known->second;
  auto version = std::make_shared<RuleVersion>(
      RuleVersion{name, hash, text, make_rule_book(text, cp866::from_utf8(name))});
  // Reached only once the rule book is built: a text that throws leaves no entry.
  versions_.emplace(hash, version);
  return version;
}

std::vector<std::string> RuleCatalog::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, file] : files_) out.push_back(name);
  return out;
}

std::shared_ptr<const RuleVersion> RuleCatalog::current(const std::string& name) {
  // The files and their paths are fixed once built, so the file is found and looked at on disk
  // without the lock, which every consultation's start takes.
  auto found = files_.find(name);
  if (found == files_.end()) return nullptr;
  File& file = found->second;
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file.path, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(file.path, ec);
  std::lock_guard lock(mutex_);
  if (!ec && (time != file.time || size != file.size)) {
    try {
      file.version = load(name, read(file.path));
      // These were taken before the read, so a write that lands later still shows as a difference
      // on the next call.
      file.time = time;
      file.size = size;
    } catch (const std::exception&) {
      // A file caught while it is written, or spoilt: the last version that loaded stays, and
      // the file is tried again next time.
    }
  }
  return file.version;
}

std::shared_ptr<const RuleVersion> RuleCatalog::version(const std::string& hash) const {
  std::lock_guard lock(mutex_);
  auto found = versions_.find(hash);
  return found == versions_.end() ? nullptr : found->second;
}

// Leaves files_ alone, so current() does not change.
std::shared_ptr<const RuleVersion> RuleCatalog::adopt(const std::string& name,
                                                      const std::string& cp866_text) {
  std::lock_guard lock(mutex_);
  return load(name, cp866_text);
}

}  // namespace vur::server
