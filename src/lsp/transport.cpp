/*
 * Moves messages framed by a Content-Length header over file descriptors. On the way in,
 * FrameReader::next collects header lines from a shared buffer, whose unread part starts at
 * begin_, then either takes the body whole or skips it through a scanner when it is over the
 * limit. On the way out, FrameWriter puts the header before the body and holds one lock for the
 * whole frame, so frames of several threads don't interleave. The descriptor classes below them
 * hide interrupted calls and partial writes.
 */
#include "lsp/transport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>

namespace qmk {

namespace {

// Must stay lowercase, since only the line's characters are folded before the comparison.
constexpr std::string_view kLengthHeader = "content-length:";
constexpr std::size_t kMaxHeaderLine = 64 * 1024;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of "content-length:" in `line`, ignoring ASCII case.
std::size_t find_length_header(std::string_view line) {
  if (line.size() < kLengthHeader.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + kLengthHeader.size() <= line.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < kLengthHeader.size() && same; ++k)
      same = ascii_lower(line[i + k]) == kLengthHeader[k];
    if (same) return i;
  }
  return std::string_view::npos;
}

// Needed because std::from_chars accepts no leading blanks and the caller rejects trailing ones.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Returns 0 for the end of input and for a failed read alike, so callers treat both as the end. An
// interrupted call is repeated.
std::size_t FdSource::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

bool FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void widen_pipe(int fd, int bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  // Above the system's limit the call fails: the buffer then stays as it was.
  for (int size = bytes; size >= (64 << 10); size /= 2)
    if (::fcntl(fd, F_SETPIPE_SZ, size) >= 0) return;
}

// Stops at the first failure; pieces before it have already gone out.
bool ByteSink::write_all(std::span<const std::string_view> pieces) {
  for (const std::string_view piece : pieces)
    if (!write(piece)) return false;
  return true;
}

bool FdSink::write_all(std::span<const std::string_view> pieces) {
  constexpr std::size_t kMaxPieces = 16;
  // The array has a fixed size, so longer lists go out piece by piece.
  if (pieces.size() > kMaxPieces) return ByteSink::write_all(pieces);
  iovec vec[kMaxPieces];
  std::size_t count = 0;
  for (const std::string_view piece : pieces)
    if (!piece.empty()) vec[count++] = iovec{const_cast<char*>(piece.data()), piece.size()};
  iovec* next = vec;
  while (count > 0) {
    const ssize_t n = ::writev(fd_, next, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Skips what was written; a piece written in part keeps its rest.
    auto left = static_cast<std::size_t>(n);
    // With pieces of 20 and 100 bytes and 50 written, the first is passed over, `left` becomes 30,
    // and the second resumes at its byte 30 with 70 to go.
    while (count > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

// Reads one more chunk behind the buffered bytes; false means end of input or a failed read. It
// may move or reallocate the buffer, so iterators into it don't survive the call, and read_line
// finds its start anew in each round.
bool FrameReader::fill() {
  constexpr std::size_t kChunk = 64 * 1024;
  if (begin_ > 0 && begin_ == buffer_.size()) {
    buffer_.clear();
    begin_ = 0;
  } else if (begin_ > kChunk) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin_));
    begin_ = 0;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  const std::size_t n = source_.read(buffer_.data() + old, kChunk);
  // Shrinks back to the bytes that really arrived, also when none did, so the buffer never exposes
  // filler as input.
  buffer_.resize(old + n);
  return n > 0;
}

bool FrameReader::read_line(std::string& line) {
  line.clear();
  for (;;) {
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
    const auto nl = std::find(first, buffer_.end(), '\n');
    if (nl != buffer_.end()) {
      // An over-long line is cut; it cannot be a valid header anyway.
      const std::size_t room = kMaxHeaderLine - std::min(kMaxHeaderLine, line.size());
      line.append(first, first + static_cast<std::ptrdiff_t>(std::min<std::size_t>(room, nl - first)));
      begin_ = static_cast<std::size_t>(nl - buffer_.begin()) + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // Bytes beyond the limit are consumed but not kept: with 65000 held and 10000 buffered, 536
    // are appended and the rest is dropped.
    const std::size_t room = kMaxHeaderLine - std::min(kMaxHeaderLine, line.size());
    line.append(first, first + static_cast<std::ptrdiff_t>(std::min<std::size_t>(room, buffer_.end() - first)));
    begin_ = buffer_.size();
    if (!fill()) return false;
  }
}

bool FrameReader::take(std::size_t count, std::string& out) {
  // Buffered bytes first, then straight from the source into the body. The
  // body grows with the bytes that arrive, not with the announced length.
  constexpr std::size_t kStep = 1024 * 1024;
  const std::size_t n = std::min(count, buffer_.size() - begin_);
  out.assign(buffer_.data() + begin_, n);
  begin_ += n;
  // Reading past the buffer keeps the order, because this loop runs only once the buffered bytes
  // are used up. Otherwise the remainder stays buffered for the next frame.
  while (out.size() < count) {
    const std::size_t done = out.size();
    // Grows by at least 1 MiB and at most doubles: with full reads, a 5 MiB body goes through 1,
    // 2, 4 and 5 MiB.
    out.resize(done + std::min(count - done, std::max(kStep, done)));
    const std::size_t got = source_.read(out.data() + done, out.size() - done);
    out.resize(done + got);
    if (got == 0) return false;
  }
  return true;
}

// Consumes the body chunk by chunk, so its size never decides how much memory is used; the scanner
// sees the bytes as they pass.
bool FrameReader::skip(std::uint64_t count, EnvelopeScanner& scanner) {
  while (count > 0) {
    if (begin_ == buffer_.size() && !fill()) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - begin_));
    scanner.feed(std::string_view(buffer_.data() + begin_, n));
    begin_ += n;
    count -= n;
  }
  return true;
}

FrameResult FrameReader::next() {
  std::string line;
  std::uint64_t length = 0;
  bool has_length = false;
  bool bad_length = false;
  bool junk = false;
  bool any_line = false;

  for (;;) {
    if (!read_line(line)) return {FrameStatus::End, {}, "end of input", {}};
    if (line.empty()) {
      if (!any_line) continue;  // stray blank lines between frames
      break;
    }
    any_line = true;
    const std::size_t at = find_length_header(line);
    if (at == std::string_view::npos) continue;  // other headers (Content-Type) are ignored
    // For `{"a":1}Content-Length: 20` the header is found at 7; the length still counts and the
    // frame is read as usual.
    if (at > 0) junk = true;                      // bytes before the header: an unframed body
    const std::string_view value = trim(std::string_view(line).substr(at + kLengthHeader.size()));
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be a number: "12x" stops early, "-5" and an empty value don't parse,
    // and a number too big for 64 bits is out of range. With repeated headers the last one
    // decides, whether good or bad.
    if (ec != std::errc() || end != value.data() + value.size() || value.empty()) {
      bad_length = true;
      has_length = false;
    } else {
      bad_length = false;
      has_length = true;
      length = n;
    }
  }

  // Without a length the body's extent is unknown, so nothing is skipped; the next call goes on
  // right after the blank line.
  if (!has_length) {
    return {FrameStatus::MissingLength, {},
            bad_length ? "unreadable Content-Length header" : "header block without Content-Length", {}};
  }
  if (length > kMaxFrameBytes) {
    EnvelopeScanner scanner;
    // The body is read to its end even though it is refused, so the next call starts at a header
    // and not in the middle of this body.
    if (!skip(length, scanner)) return {FrameStatus::End, {}, "end of input inside an oversized body", {}};
    return {FrameStatus::TooLarge, {},
            "Content-Length " + std::to_string(length) + " exceeds the limit of " + std::to_string(kMaxFrameBytes) +
                " bytes",
            scanner.facts()};
  }
  FrameResult result{FrameStatus::Message, {}, {}, {}};
  if (!take(static_cast<std::size_t>(length), result.body)) return {FrameStatus::End, {}, "truncated body", {}};
  if (junk) result.detail = "bytes before the Content-Length header were skipped";
  return result;
}

bool FrameWriter::write(std::string_view body) {
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // Header and body go out back to back under the lock; the body is not copied.
  const std::string_view pieces[] = {header, body};
  std::lock_guard lock(mutex_);
  return sink_.write_all(std::span<const std::string_view>(pieces));
}

bool FrameWriter::write(std::initializer_list<std::string_view> body_pieces) {
  // The header needs the total before the first piece goes out, hence the separate pass over the
  // sizes.
  std::size_t length = 0;
  for (auto piece : body_pieces) length += piece.size();
  const std::string header = "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  std::vector<std::string_view> pieces;
  pieces.reserve(body_pieces.size() + 1);
  pieces.push_back(header);
  pieces.insert(pieces.end(), body_pieces.begin(), body_pieces.end());
  std::lock_guard lock(mutex_);
  return sink_.write_all(std::span<const std::string_view>(pieces));
}

// Announces `length` before the pieces exist, so exactly that many bytes must follow or the
// receiver loses the frame boundary. Extra bytes are cut and missing ones filled with spaces,
// which JSON permits after a value. False means a failed sink or a wrong total; the result of
// `produce` itself is not used. Other writers wait until it is done.
bool FrameWriter::write_pieces(std::size_t length, const std::function<bool(const PieceSink&)>& produce) {
  const std::string header = "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  std::lock_guard lock(mutex_);
  if (!sink_.write(header)) return false;
  std::size_t left = length;
  bool gone = false;
  bool overran = false;
  produce([&](std::string_view piece) {
    // With 10 bytes left, a piece of 12 is cut to 10, and the false returned below tells the
    // producer to stop.
    if (piece.size() > left) {
      overran = true;
      piece = piece.substr(0, left);
    }
    if (!piece.empty() && !sink_.write(piece)) {
      gone = true;
      return false;
    }
    left -= piece.size();
    return !overran;
  });
  if (gone) return false;
  // Taken before the padding, which brings `left` to 0 and would hide a short body.
  const bool exact = left == 0 && !overran;
  static constexpr std::string_view kSpaces = "                                                                ";
  while (left > 0) {
    const std::string_view pad = kSpaces.substr(0, std::min(left, kSpaces.size()));
    if (!sink_.write(pad)) return false;
    left -= pad.size();
  }
  return exact;
}

}  // namespace qmk
