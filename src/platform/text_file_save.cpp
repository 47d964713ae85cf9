#include "platform/text_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/save_temporary.h"
#include "platform/system_services.h"

namespace vur {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_with(const std::string& cp866_name, const std::string& reason) {
  throw PlatformError("Не удается записать файл: "_cp + reason, 0, cp866_name);
}

[[noreturn]] void fail(const std::string& cp866_name, int err) {
  fail_with(cp866_name, system_error_text(err));
}

// The file a save replaces: its path after the symbolic links, and its permission bits when it
// exists already.
struct Target {
  fs::path path;
  std::optional<mode_t> mode;
};

Target save_target(FileSystem& files, const std::string& cp866_name) {
  Target target{to_fs_path(cp866_name), std::nullopt};
  if (target.path.filename().empty()) fail(cp866_name, EISDIR);
  struct stat st {};
  if (const int err = files.status(target.path, false, st); err != 0) {
    if (err == ENOENT) return target;  // a new file
    fail(cp866_name, err);
  }
  if (S_ISLNK(st.st_mode)) {
    fs::path resolved;
    if (const int err = files.resolve_links(target.path, resolved); err != 0) {
      if (err == ENOENT) fail_with(cp866_name, "ссылка ведет на несуществующий файл"_cp);
      fail(cp866_name, err);
    }
    target.path = std::move(resolved);
    if (const int err = files.status(target.path, true, st); err != 0) fail(cp866_name, err);
  }
  if (S_ISDIR(st.st_mode)) fail(cp866_name, EISDIR);
  if (!S_ISREG(st.st_mode)) fail_with(cp866_name, not_a_regular_file_text());
  target.mode = st.st_mode & 07777;
  return target;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

constexpr std::size_t kGuessPiece = std::size_t{1} << 16;

// The encoding of the regular file at path, read in pieces until it is certain or the given
// number of pieces is read; CP866 when the file cannot be read.
TextEncoding encoding_of_file(const fs::path& path, std::size_t pieces) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return TextEncoding::cp866;
  EncodingGuess guess;
  std::array<char, kGuessPiece> piece{};
  bool read_fully = true;
  for (std::size_t read = 0; read < pieces && !guess.settled();) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_fully = false;
    if (n <= 0) break;
    std::string_view bytes(piece.data(), static_cast<std::size_t>(n));
    if (++read == pieces && bytes.size() == piece.size()) {
      // The guess stops here, and not inside a character: at the last line end.
      const std::size_t line_end = bytes.rfind('\n');
      if (line_end != std::string_view::npos) bytes = bytes.substr(0, line_end + 1);
    }
    guess.feed(bytes);
  }
  ::close(fd);
  return read_fully ? guess.result() : TextEncoding::cp866;
}

// The write-back of a file being written is started every so many bytes, so that the disk works
// while the rest is still being made and the sync at the end waits only for the last of it.
constexpr std::size_t kWriteBackStep = std::size_t{8} << 20;

}  // namespace

TextFileWriter::TextFileWriter(const std::string& cp866_name, FileSystem& files)
    : files_(files), name_(cp866_name) {
  Target target = save_target(files_, cp866_name);
  target_ = std::move(target.path);
  mode_ = target.mode;
  dir_ = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  remove_stale_save_temporaries(files_, dir_);
  SaveTemporary temporary;
  if (const int err =
          create_save_temporary(files_, dir_, target_.filename().native(), 0600, temporary);
      err != 0)
    vur::fail(name_, err);
  temp_ = std::move(temporary.path);
  fd_ = temporary.fd;
  // The permission bits are kept where the file system allows it; some (FAT) do not.
  (void)files_.set_mode(fd_, mode_.value_or(new_file_mode()));
}

TextFileWriter::~TextFileWriter() {
  discard();
}

void TextFileWriter::discard() {
  if (fd_ < 0) return;
  (void)files_.close(fd_);
  fd_ = -1;
  (void)files_.remove(temp_);
}

void TextFileWriter::fail(int err) {
  discard();
  vur::fail(name_, err);
}

TextEncoding TextFileWriter::encoding_on_disk() const {
  return mode_ ? encoding_of_file(target_, SIZE_MAX) : TextEncoding::cp866;
}

TextEncoding TextFileWriter::encoding_at_start() const {
  return mode_ ? encoding_of_file(target_, 1) : TextEncoding::cp866;
}

void TextFileWriter::rewind() {
  if (fd_ < 0) vur::fail(name_, EBADF);
  if (const int err = files_.truncate(fd_); err != 0) fail(err);
  written_ = 0;
  flushed_ = 0;
}

void TextFileWriter::write(std::string_view bytes) {
  if (fd_ < 0) vur::fail(name_, EBADF);
  if (const int err = files_.write(fd_, bytes); err != 0) fail(err);
  written_ += bytes.size();
  if (written_ - flushed_ >= kWriteBackStep) {
    // Only a hint to the kernel: the sync in commit reports any error of the write-back.
    files_.start_write_back(fd_, static_cast<off_t>(flushed_),
                            static_cast<off_t>(written_ - flushed_));
    flushed_ = written_;
  }
}

void TextFileWriter::commit() {
  if (fd_ < 0) vur::fail(name_, EBADF);
  if (const int err = files_.sync(fd_); err != 0) fail(err);
  const int fd = fd_;
  fd_ = -1;
  int err = files_.close(fd);
  if (err == 0) err = files_.rename(temp_, target_);
  if (err != 0) {
    (void)files_.remove(temp_);
    vur::fail(name_, err);
  }
  // A file system that cannot sync a directory has the file in place all the same, so a failure
  // here is no failed save.
  (void)files_.sync_directory(dir_);
}

void save_text_file(const std::string& cp866_name, std::string_view bytes, FileSystem& files) {
  TextFileWriter file(cp866_name, files);
  file.write(bytes);
  file.commit();
}

void save_text_file(const std::string& cp866_name, std::string_view bytes) {
  TextFileWriter file(cp866_name);
  file.write(bytes);
  file.commit();
}

TextEncoding save_text_in_its_encoding(const std::string& cp866_name, std::string_view cp866_text) {
  TextFileWriter file(cp866_name);
  const TextEncoding encoding = file.encoding_on_disk();
  if (encoding == TextEncoding::cp866)
    file.write(cp866_text);
  else
    file.write(encode_text(cp866_text, encoding));
  file.commit();
  return encoding;
}

}  // namespace vur
