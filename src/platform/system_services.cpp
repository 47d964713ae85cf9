/*
 * Turns errno values into messages for the user, and reads, identifies, writes and removes files
 * on top of the POSIX calls. Whole-file reading goes through FileReader, which checks the file
 * once when it opens it and counts bytes on every read, so the limit holds even for a file that
 * grows meanwhile. Reading reports failures by throwing with the shown file name, while the
 * identity, write and delete functions report them in their results.
 */
#include "platform/system_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/cp866.h"
#include "platform/file_descriptor.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"

namespace vur {

// The common reasons in Russian, the others as the C library words them.
std::string system_error_text(int err) {
  switch (err) {
    case ENOENT:
      return "нет такого файла или каталога"_cp;
    case EACCES:
    case EPERM:
      return "нет доступа"_cp;
    case EISDIR:
      return "это каталог"_cp;
    case ENOTDIR:
      return "часть пути не является каталогом"_cp;
    case ENOSPC:
      return "нет места на диске"_cp;
    case EROFS:
      return "файловая система только для чтения"_cp;
    case ELOOP:
      return "имя файла - символическая ссылка"_cp;
    case EFBIG:
      return "файл слишком велик"_cp;
    case ENAMETOOLONG:
      return "слишком длинное имя файла"_cp;
    default:
      return cp866::from_utf8(std::strerror(err));
  }
}

std::string not_a_regular_file_text() {
  return "это не обычный файл"_cp;
}

std::string out_of_memory_text() {
  return "недостаточно памяти"_cp;
}

OutOfMemoryError unreadable_for_memory(const std::string& shown_name) {
  return OutOfMemoryError("Не удается прочитать файл: "_cp + out_of_memory_text(), 0, shown_name);
}

std::string read_text_file(const std::string& cp866_name) {
  return read_file_at(existing_fs_path(cp866_name), cp866_name);
}

FileReader::FileReader(const std::filesystem::path& path, const std::string& shown_name,
                       std::size_t limit)
    : shown_name_(shown_name), limit_(limit) {
  // Not blocking: a FIFO is refused below instead of waiting for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) throw failure(system_error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw failure(system_error_text(errno));
  // Opening a directory read-only succeeds, so it has to be caught here, ahead of the general
  // test, to get its own reason.
  if (S_ISDIR(st.st_mode)) throw failure(system_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) throw failure(not_a_regular_file_text());
  if (static_cast<std::uintmax_t>(st.st_size) > limit_) throw failure(too_big_text());
  size_at_open_ = static_cast<std::size_t>(st.st_size);
  // Handed over last: when the constructor throws, the destructor does not run, so until here the
  // local fd has to own the descriptor.
  fd_ = fd.release();
}

FileReader::~FileReader() {
  ::close(fd_);
}

std::string FileReader::too_big_text() const {
  // Whole units of 2^20 bytes, rounded down: the default limit of 2^30 shows as 1024, and a limit
  // below 2^20 is given in bytes.
  return "файл больше "_cp + (limit_ >= (std::size_t{1} << 20)
                                  ? std::to_string(limit_ >> 20) + " МБ"_cp
                                  : std::to_string(limit_) + " байт"_cp);
}

PlatformError FileReader::failure(const std::string& reason) const {
  return PlatformError("Не удается прочитать файл: "_cp + reason, 0, shown_name_);
}

std::size_t FileReader::read(char* out, std::size_t size) {
  for (;;) {
    // One byte past the limit is enough to know the file is too large.
    const std::size_t room = limit_ - std::min(limit_, done_) + 1;
    // With a limit of 10 and 8 bytes done, room is 3: a file of exactly 10 bytes still reads to
    // its end, while an 11th byte makes done_ exceed the limit and throws. The min above keeps the
    // subtraction from wrapping once done_ is past the limit.
    const ssize_t n = ::read(fd_, out, std::min(size, room));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw failure(system_error_text(errno));
    }
    done_ += static_cast<std::size_t>(n);
    if (done_ > limit_) throw failure(too_big_text());
    return static_cast<std::size_t>(n);
  }
}

std::string read_file_at(const std::filesystem::path& path, const std::string& shown_name,
                         std::size_t limit) {
  FileReader file(path, shown_name, limit);
  // In pieces, so that a file whose size is not what it claims (one that grows, or a sparse one
  // past the memory there is) never has its whole size reserved at once.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string text;
  std::size_t used = 0;
  try {
    for (;;) {
      text.resize(used + kPiece);
      const std::size_t n = file.read(text.data() + used, kPiece);
      // Only 0 ends the loop. A short read just moves used forward, and the next resize makes room
      // for a full piece behind it: after 300 bytes the text grows to 300 + kPiece. The last
      // resize cuts the unused tail off.
      if (n == 0) break;
      used += n;
    }
    text.resize(used);
  } catch (const std::bad_alloc&) {
    // Only a failed allocation is reworded here; the errors file.read throws pass through with
    // their own reason.
    throw unreadable_for_memory(shown_name);
  }
  return text;
}

std::optional<FileIdentity> file_identity(const std::string& cp866_name) {
  struct stat st {};
  if (::stat(to_fs_path(cp866_name).c_str(), &st) != 0) return std::nullopt;
  // The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns become 2000000005.
  return FileIdentity{
      static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::int64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool write_fully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // After a partial write of 4 bytes out of 10, the next call starts at byte 4 with 6 left.
    // Empty input returns true without any call.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool delete_file(const std::string& cp866_name) {
  try {
    const auto path = to_fs_path(cp866_name);
    // errno is looked at only after unlink has failed, so a value left by an earlier call does not
    // count.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  } catch (const std::bad_alloc&) {
    // No memory for the path: never thrown out of a scope guard's destructor.
    return false;
  }
}

}  // namespace vur
