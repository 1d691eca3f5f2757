/*
 * Exercises the message framing of the language server in both directions over in-memory streams.
 * On the way in, a byte source feeds a FrameReader, and read_all gathers its outcomes up to and
 * including End. On the way out, a FrameWriter appends to a StringSink, whose bytes are then read
 * back through the same reader, so most writer tests also depend on the reader being right. Sizes
 * around kMaxFrameBytes come from a source that makes its padding on demand.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lsp/transport.h"

namespace qmk {
namespace {

// Hands out its bytes a few at a time, so frames straddle reads.
class StringSource final : public ByteSource {
 public:
  StringSource(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // The smallest of the three limits wins, so at_ cannot pass the end. Five bytes at step 3
    // arrive as 3, then 2, then 0, and that 0 is how the reader learns of the end of input.
    const std::size_t n = std::min({size, step_, bytes_.size() - at_});
    bytes_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

// `count` spaces followed by `tail`, without holding the spaces in memory.
class PaddedSource final : public ByteSource {
 public:
  PaddedSource(std::string head, std::size_t count, std::string tail)
      : head_(std::move(head)), count_(count), tail_(std::move(tail)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // A single call serves bytes from one part and does not run on into the next, so a read may
    // return less than was asked for. Zero comes back for a non-empty buffer once head, spaces and
    // tail are all used up.
    if (head_at_ < head_.size()) {
      const std::size_t n = std::min(size, head_.size() - head_at_);
      head_.copy(buffer, n, head_at_);
      head_at_ += n;
      return n;
    }
    if (count_ > 0) {
      const std::size_t n = std::min(size, count_);
      std::fill_n(buffer, n, ' ');
      count_ -= n;
      return n;
    }
    const std::size_t n = std::min(size, tail_.size() - tail_at_);
    tail_.copy(buffer, n, tail_at_);
    tail_at_ += n;
    return n;
  }

 private:
  std::string head_;
  std::size_t head_at_ = 0;
  std::size_t count_;
  std::string tail_;
  std::size_t tail_at_ = 0;
};

class StringSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    out.append(bytes);
    return true;
  }
  std::string out;
};

// The length counts bytes, not characters, and excludes the header itself.
std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

struct Outcome {
  FrameStatus status;
  std::string body;
};

std::vector<Outcome> read_all(ByteSource& source) {
  FrameReader reader(source);
  std::vector<Outcome> out;
  // A bad frame does not end the loop, which is what lets the tests see whether the reader
  // recovers. The closing End is recorded too, so two good frames yield three outcomes.
  for (;;) {
    auto r = reader.next();
    out.push_back({r.status, r.body});
    if (r.status == FrameStatus::End) return out;
  }
}

struct FramingCase {
  const char* name;
  std::string input;
  std::vector<Outcome> expected;
};

TEST(LspTransport, FramingTable) {
  using S = FrameStatus;
  // The body with a NUL is built with an explicit length of 7, since a std::string made from the
  // bare literal would stop at the NUL and lose the b.
  const std::vector<FramingCase> cases = {
      {"empty input", "", {{S::End, ""}}},
      {"one frame", frame("{}"), {{S::Message, "{}"}, {S::End, ""}}},
      {"two frames back to back", frame("[1]") + frame("[22]"), {{S::Message, "[1]"}, {S::Message, "[22]"}, {S::End, ""}}},
      {"empty body", frame(""), {{S::Message, ""}, {S::End, ""}}},
      {"content type first, lower-case name",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: 2\r\n\r\n{}",
       {{S::Message, "{}"}, {S::End, ""}}},
      {"bare line feeds", "Content-Length: 2\n\n{}", {{S::Message, "{}"}, {S::End, ""}}},
      {"blank lines between frames", "\r\n\r\n" + frame("{}"), {{S::Message, "{}"}, {S::End, ""}}},
      {"no Content-Length, then a frame", "Content-Type: x\r\n\r\n" + frame("{}"),
       {{S::MissingLength, ""}, {S::Message, "{}"}, {S::End, ""}}},
      {"unreadable length", "Content-Length: 12abc\r\n\r\n" + frame("{}"),
       {{S::MissingLength, ""}, {S::Message, "{}"}, {S::End, ""}}},
      {"negative length", "Content-Length: -5\r\n\r\n" + frame("{}"),
       {{S::MissingLength, ""}, {S::Message, "{}"}, {S::End, ""}}},
      {"unframed body glued to the next header", "{\"a\":1}" + frame("{}"), {{S::Message, "{}"}, {S::End, ""}}},
      {"truncated body", "Content-Length: 10\r\n\r\n{}", {{S::End, ""}}},
      {"end inside the header", "Content-Len", {{S::End, ""}}},
      {"end after the header", "Content-Length: 3\r\n\r\n", {{S::End, ""}}},
      {"body holding CRLFs and NUL", frame(std::string("a\r\n\r\n\0b", 7)),
       {{S::Message, std::string("a\r\n\r\n\0b", 7)}, {S::End, ""}}},
  };
  for (const auto& c : cases) {
    // Step 1 splits each CRLF pair between two reads, step 3 cuts at shifting places, and the
    // large step offers as much as the reader has room for. The outcomes must not depend on the
    // cuts.
    for (std::size_t step : {1u, 3u, 1u << 16}) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      StringSource source(c.input, step);
      const auto got = read_all(source);
      // Fatal on a mismatch, because the loop below indexes both lists with the same i.
      ASSERT_EQ(got.size(), c.expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].status, c.expected[i].status) << i;
        EXPECT_EQ(got[i].body, c.expected[i].body) << i;
      }
    }
  }
}

TEST(LspTransport, OversizedBodyIsSkippedWithoutBuffering) {
  // One byte over the limit is announced and that many spaces really follow. The three outcomes
  // are then TooLarge, the small frame and End; a skip of the wrong length would lose the small
  // frame.
  PaddedSource source("Content-Length: " + std::to_string(kMaxFrameBytes + 1) + "\r\n\r\n", kMaxFrameBytes + 1,
                      frame("{}"));
  const auto got = read_all(source);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].status, FrameStatus::TooLarge);
  EXPECT_EQ(got[1].status, FrameStatus::Message);
  EXPECT_EQ(got[1].body, "{}");
}

TEST(LspTransport, OversizedBodyEnvelopeIsReadWhileSkipping) {
  const std::string head = R"({"jsonrpc":"2.0","method":"m","params":{"text":")";
  const std::string tail = R"("},"id":"late"})";
  // The padding alone equals the limit, so head and tail push the body over it.
  const std::size_t padding = kMaxFrameBytes;
  // The announced length covers head, padding and tail. The head travels in the first part, right
  // after the blank line, and the extra frame lies outside the length.
  PaddedSource source("Content-Length: " + std::to_string(head.size() + padding + tail.size()) + "\r\n\r\n" + head,
                      padding, tail + frame("{}"));
  FrameReader reader(source);
  const auto r = reader.next();
  ASSERT_EQ(r.status, FrameStatus::TooLarge);
  // The method stands before the padding and the id after it, so both are found only if the
  // skipped bytes are followed to the end. The id is kept as JSON text, quotes included.
  EXPECT_TRUE(r.envelope.has_method);
  EXPECT_EQ(r.envelope.id_text, R"("late")");
  EXPECT_EQ(reader.next().body, "{}") << "the next frame is still in step";
}

TEST(LspTransport, LimitItselfIsAccepted) {
  // The limit is inclusive. The body is nothing but spaces, which passes because framing does not
  // look at whether a message is valid JSON.
  PaddedSource source("Content-Length: " + std::to_string(kMaxFrameBytes) + "\r\n\r\n", kMaxFrameBytes, "");
  FrameReader reader(source);
  const auto r = reader.next();
  EXPECT_EQ(r.status, FrameStatus::Message);
  EXPECT_EQ(r.body.size(), kMaxFrameBytes);
}

TEST(LspTransport, ConcurrentWritersNeverInterleave) {
  StringSink sink;
  FrameWriter writer(sink);
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&writer, t] {
      // Each thread writes its own letter in varying lengths, from 100 bytes up to 100 + 111 + 199
      // = 410, so a mixed body shows up as a second letter. StringSink appends without a lock,
      // leaving the ordering to the writer.
      for (int i = 0; i < 200; ++i) writer.write(std::string(100 + t * 37 + i, static_cast<char>('a' + t)));
    });
  // Destroying a jthread joins it, so sink.out is complete before it is read.
  threads.clear();
  StringSource source(sink.out, 1 << 16);
  const auto got = read_all(source);
  // Four threads times 200 frames, plus the closing End.
  ASSERT_EQ(got.size(), 801u);
  for (std::size_t i = 0; i + 1 < got.size(); ++i) {
    ASSERT_EQ(got[i].status, FrameStatus::Message);
    ASSERT_FALSE(got[i].body.empty());
    EXPECT_EQ(got[i].body.find_first_not_of(got[i].body[0]), std::string::npos);
  }
}

// A body written in pieces against a measured length: a producer that writes
// a different amount is cut or padded, so the frame after it still reads.
struct PiecesCase {
  const char* name;
  std::size_t length;
  std::vector<std::string> pieces;
  // The expected return value of write_pieces: true when the pieces add up to exactly the
  // announced length.
  bool whole;
  std::string body;
};

TEST(LspTransport, PiecesFillExactlyTheAnnouncedLength) {
  const std::vector<PiecesCase> cases = {
      {"exact", 8, {"{\"a\"", ":", "12}"}, true, "{\"a\":12}"},
      {"empty pieces", 2, {"", "{", "", "}", ""}, true, "{}"},
      {"short: padded", 6, {"[1]"}, false, "[1]   "},
      {"long: cut at the length", 3, {"[1,", "2]"}, false, "[1,"},
      {"long inside one piece", 2, {"[1,2]"}, false, "[1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink sink;
    FrameWriter writer(sink);
    std::size_t offered = 0;
    // The producer stops as soon as put refuses a piece, and passes that refusal on.
    const bool whole = writer.write_pieces(c.length, [&](const FrameWriter::PieceSink& put) {
      for (const auto& piece : c.pieces) {
        ++offered;
        if (!put(piece)) return false;
      }
      return true;
    });
    EXPECT_EQ(whole, c.whole);
    // The number of pieces offered is pinned down just for the exact cases, since a producer that
    // overruns may be stopped before its last piece.
    if (c.whole) {
      EXPECT_EQ(offered, c.pieces.size());
    }
    // This second frame shows that a cut or padded body left the stream in step. For the short
    // case, 3 bytes against an announced 6 are followed by three spaces, and the next header
    // starts after them.
    writer.write("next");
    StringSource source(sink.out, 5);
    const auto got = read_all(source);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].status, FrameStatus::Message);
    EXPECT_EQ(got[0].body, c.body);
    EXPECT_EQ(got[1].body, "next");
    EXPECT_EQ(got[2].status, FrameStatus::End);
  }
}

TEST(LspTransport, PiecesStopWhenTheOutputIsGone) {
  class ClosedSink final : public ByteSink {
   public:
    bool write(std::string_view) override { return false; }
  } sink;
  FrameWriter writer(sink);
  // Counts calls of the producer, because a false result alone would not tell a refused piece from
  // a producer that was not run.
  int produced = 0;
  EXPECT_FALSE(writer.write_pieces(4, [&](const FrameWriter::PieceSink& put) {
    ++produced;
    return put("abcd");
  }));
  EXPECT_EQ(produced, 0) << "nothing is produced once the header cannot be written";
}

}  // namespace
}  // namespace qmk
