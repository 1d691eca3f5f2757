#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/message_envelope.h"

namespace qmk {

// Largest message body the server accepts.
inline constexpr std::size_t kMaxFrameBytes = 64u * 1024 * 1024;

// A stream of bytes: standard input, or a string in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; 0 means end of input.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Where frames are written: standard output, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes every byte; false when the output is gone.
  virtual bool write(std::string_view bytes) = 0;
  // Writes the pieces back to back; by default one write each.
  virtual bool write_all(std::span<const std::string_view> pieces);
};

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  int fd_;
};

// When `fd` is a pipe, asks for a pipe buffer of up to `bytes`, so a long
// answer goes out in fewer turns of reader and writer; nothing happens when
// it is no pipe or the system refuses.
void widen_pipe(int fd, int bytes = 1 << 20);

class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes) override;
  // One gathering write for all pieces (more only when the output takes part).
  bool write_all(std::span<const std::string_view> pieces) override;

 private:
  int fd_;
};

enum class FrameStatus : std::uint8_t {
  Message,        // `body` holds one message
  MissingLength,  // a header block without a usable Content-Length; skipped
  TooLarge,       // the announced body exceeds kMaxFrameBytes; body skipped, its envelope read
  End,            // end of input (also inside a header or a truncated body)
};

struct FrameResult {
  FrameStatus status = FrameStatus::End;
  std::string body;
  std::string detail;  // what was wrong, for the log
  EnvelopeFacts envelope;  // of a TooLarge body
};

// Splits `Content-Length`-framed messages out of a byte stream. After a bad
// header block it resynchronises on the next "Content-Length" header.
class FrameReader {
 public:
  explicit FrameReader(ByteSource& source) : source_(source) {}
  FrameResult next();

 private:
  bool fill();
  // One header line without its line end; false at end of input.
  bool read_line(std::string& line);
  // Moves `count` body bytes into `out`.
  bool take(std::size_t count, std::string& out);
  // Drops `count` body bytes, showing them to `scanner` on the way.
  bool skip(std::uint64_t count, EnvelopeScanner& scanner);

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
};

// Writes whole frames, one at a time.
class FrameWriter {
 public:
  explicit FrameWriter(ByteSink& sink) : sink_(sink) {}
  // False once the output is gone.
  bool write(std::string_view body);
  // One frame whose body is the pieces back to back, so a large body need not
  // be joined into one string first.
  bool write(std::initializer_list<std::string_view> body_pieces);

  // Hands each piece of a body to the frame; false stops the producer.
  using PieceSink = std::function<bool(std::string_view piece)>;
  // One frame of `length` body bytes that `produce` writes piece by piece,
  // so a large body is never held whole; the length is measured beforehand
  // (say, by a first run of the same producer). Should the producer write
  // more or fewer bytes, the body is cut or padded with spaces to `length`,
  // so the frames after it stay readable; false then, or once the output is
  // gone.
  bool write_pieces(std::size_t length, const std::function<bool(const PieceSink&)>& produce);

 private:
  std::mutex mutex_;
  ByteSink& sink_;
};

}  // namespace qmk
