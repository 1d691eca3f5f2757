#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qmk {

// What the top-level members of a message say about its kind, read from
// bytes that are skipped rather than parsed (a body over the size limit).
struct EnvelopeFacts {
  bool object = false;      // the body starts with an object
  bool has_method = false;  // it has a "method" member
  bool has_id = false;      // it has an "id" member
  // The JSON text of the last "id" value when it is short; none when longer.
  std::optional<std::string> id_text;
};

// Gathers EnvelopeFacts from a body fed in pieces of any size, in constant
// memory. Nested values are only counted through; the body need not be
// valid JSON.
class EnvelopeScanner {
 public:
  void feed(std::string_view bytes);
  EnvelopeFacts facts() const;

 private:
  enum class Phase : std::uint8_t { Start, Key, AfterKey, Value, Done };
  enum class Member : std::uint8_t { Other, Id, Method };

  void end_member();
  void keep_id_byte(char c);

  Phase phase_ = Phase::Start;
  Member member_ = Member::Other;
  std::uint64_t depth_ = 0;
  bool in_string_ = false;
  bool escape_ = false;
  bool id_too_long_ = false;
  std::string key_;
  std::string id_;
  EnvelopeFacts facts_;
};

}  // namespace qmk
