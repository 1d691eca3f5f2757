#include "utils/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "utils/text_lines.h"
#include "utils/utf8.h"

namespace qmk {

namespace {

// An open descriptor, closed on scope exit.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileBytes failure(FileReadError error, std::string message) { return FileBytes{std::nullopt, error, std::move(message)}; }

FileBytes errno_failure(FileReadError error) { return failure(error, std::strerror(errno)); }

std::string limit_text(std::uint64_t limit) {
  if (limit % (std::uint64_t{1} << 20) == 0) return std::to_string(limit >> 20) + " MiB";
  return std::to_string(limit) + " bytes";
}

// Opens `path` for reading when it is a regular file. The type is tested
// before the open (so no device or FIFO is ever opened) and again on the
// descriptor (in case the path changed in between); the open never blocks.
// Without `follow`, a path that is itself a link is refused.
FileBytes open_regular(const std::filesystem::path& path, int& fd_out, struct stat& info, bool follow = true) {
  if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
    return errno_failure(FileReadError::Open);
  if (S_ISLNK(info.st_mode)) return failure(FileReadError::Link, "a link");
  if (!S_ISREG(info.st_mode)) return failure(FileReadError::NotRegular, "not a regular file");
  int fd;
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ELOOP && !follow) return failure(FileReadError::Link, "a link");
  if (fd < 0) return errno_failure(FileReadError::Open);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return failure(FileReadError::NotRegular, "not a regular file");
  }
  fd_out = fd;
  return {};
}

// Appends up to `count` bytes; false on a read error. Stops early at the end.
bool read_up_to(int fd, std::string& out, std::uint64_t count) {
  char buffer[1 << 16];
  while (count > 0) {
    const std::size_t want = count < sizeof buffer ? static_cast<std::size_t>(count) : sizeof buffer;
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    count -= static_cast<std::uint64_t>(n);
  }
  return true;
}

FileBytes read_bytes(const std::filesystem::path& path, std::uint64_t limit, bool follow) {
  int raw = -1;
  struct stat info {};
  if (FileBytes opened = open_regular(path, raw, info, follow); opened.error != FileReadError::None) return opened;
  const Fd fd(raw);
  const std::string too_large = "larger than " + limit_text(limit) + "; not read";
  if (static_cast<std::uint64_t>(info.st_size) > limit) return failure(FileReadError::TooLarge, too_large);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  // One byte past the limit tells a file that grew (or reports size 0, as
  // some kernel files do) from one that fits.
  if (!read_up_to(fd.get(), bytes, limit + 1)) return errno_failure(FileReadError::Read);
  if (bytes.size() > limit) return failure(FileReadError::TooLarge, too_large);
  return FileBytes{std::move(bytes), FileReadError::None, {}};
}

}  // namespace

FileBytes read_regular_file(const std::filesystem::path& path, std::uint64_t limit) {
  return read_bytes(path, limit, true);
}

std::optional<std::string> read_file_head(const std::filesystem::path& path, std::size_t count) {
  int raw = -1;
  struct stat info {};
  if (open_regular(path, raw, info).error != FileReadError::None) return std::nullopt;
  const Fd fd(raw);
  std::string bytes;
  if (!read_up_to(fd.get(), bytes, count)) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::string* error) {
  FileBytes read = read_regular_file(path);
  if (!read.bytes && error) *error = std::move(read.message);
  return std::move(read.bytes);
}

std::string too_large_note(const std::filesystem::path& path) {
  return path.string() + " is larger than " + limit_text(kMaxFileBytes) + "; not read";
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  FileBytes read = read_regular_file(path);
  if (read.error == FileReadError::TooLarge) std::fprintf(stderr, "[hoi4] %s\n", too_large_note(path).c_str());
  if (!read.bytes || !is_valid_utf8(*read.bytes)) return std::nullopt;
  return std::move(read.bytes);
}

DiskText read_disk_file(const std::filesystem::path& path) {
  FileBytes read = read_bytes(path, kMaxFileBytes, false);
  if (read.error == FileReadError::TooLarge) std::fprintf(stderr, "[hoi4] %s\n", too_large_note(path).c_str());
  if (!read.bytes) return DiskText{std::nullopt, std::nullopt, read.error};
  if (!is_valid_utf8(*read.bytes)) return DiskText{std::nullopt, std::move(read.bytes), FileReadError::None};
  const std::size_t mark = read.bytes->size() - skip_bom(*read.bytes).size();
  read.bytes->erase(0, mark);
  return DiskText{std::move(read.bytes), std::nullopt, FileReadError::None};
}

std::optional<std::string> read_disk_text(const std::filesystem::path& path) {
  return std::move(read_disk_file(path).text);
}

}  // namespace qmk
