#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qmk {

// Files above this size are never read whole.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;

enum class FileReadError : std::uint8_t {
  None,
  Open,        // missing, no permission, ...
  NotRegular,  // a folder, FIFO, socket or device (after following links)
  TooLarge,    // more than the size limit
  Read,        // the read itself failed
  Link,        // the path is a link, and links are not followed
};

// The bytes of a file, or why there are none (`message` is the reason in
// words, without the path).
struct FileBytes {
  std::optional<std::string> bytes;
  FileReadError error = FileReadError::None;
  std::string message;
};

// Reads a file found on disk without ever blocking on it: only a regular file
// (a link to one is fine) is opened, non-blocking, and it is read only when
// it holds at most `limit` bytes.
FileBytes read_regular_file(const std::filesystem::path& path, std::uint64_t limit = kMaxFileBytes);

// The first `count` bytes of a regular file (fewer when it is shorter), with
// the same safety; the rest of the file is not read.
std::optional<std::string> read_file_head(const std::filesystem::path& path, std::size_t count);

// The whole file as bytes through read_regular_file; none when it cannot be
// read, with the reason in `error` when one is given.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::string* error = nullptr);

// The whole file when it is readable and well-formed UTF-8; none otherwise.
// A file over the size limit is reported on standard error.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// What reading a file as read_disk_text does gives: its text, or its bytes
// when they are not UTF-8, or why nothing was read (`error`).
struct DiskText {
  std::optional<std::string> text;
  std::optional<std::string> not_utf8;
  FileReadError error = FileReadError::None;
};

// A workspace or game file read from disk to answer a request, as an editor
// shows it: a leading byte-order mark is no part of the text, so line 0 and
// every position in it count from after the mark. A path that is itself a
// link is never read (as the walk never follows one).
DiskText read_disk_file(const std::filesystem::path& path);

// The text of read_disk_file; none when it gives none.
std::optional<std::string> read_disk_text(const std::filesystem::path& path);

// "{path} is larger than 64 MiB; not read"
std::string too_large_note(const std::filesystem::path& path);

}  // namespace qmk
