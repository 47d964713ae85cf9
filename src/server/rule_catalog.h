// The rule sets a server offers, by name (the file's base name), each in the version its file
// holds now: a file that changes on disk is read again for the next consultation, while the
// consultations already open keep the version they started with. Every version is known by the
// hash of its text.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/consultation_engine.h"

namespace vur::server {

struct RuleVersion {
  std::string name;  // UTF-8
  std::string hash;
  std::string text;  // CP866
  std::shared_ptr<const RuleBook> book;
};

// The hash that identifies a version: 16 hexadecimal digits of the text's 64-bit FNV-1a.
std::string text_hash(std::string_view text);

class RuleCatalog {
 public:
  // Reads every file; throws PlatformError for one that cannot be read or is malformed, and
  // std::invalid_argument for two files of the same base name.
  explicit RuleCatalog(const std::vector<std::filesystem::path>& files);

  std::vector<std::string> names() const;
  // The version the file holds now (read again when its time or size changed; when the new text
  // does not load, the last version that did stays). None for an unknown name.
  std::shared_ptr<const RuleVersion> current(const std::string& name);
  // A version seen before, or one given by its text (as stored with a consultation).
  std::shared_ptr<const RuleVersion> version(const std::string& hash) const;
  std::shared_ptr<const RuleVersion> adopt(const std::string& name, const std::string& cp866_text);

 private:
  struct File {
    std::filesystem::path path;
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    std::shared_ptr<const RuleVersion> version;
  };
  std::shared_ptr<const RuleVersion> load(const std::string& name, const std::string& text);
  static std::string read(const std::filesystem::path& path);

  mutable std::mutex mutex_;
  std::map<std::string, File> files_;  // its keys and paths fixed once built; the rest under mutex_
  std::map<std::string, std::shared_ptr<const RuleVersion>> versions_;
};

}  // namespace vur::server
