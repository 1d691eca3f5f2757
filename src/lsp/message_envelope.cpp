/*
 * Scans a body byte by byte as a state machine, without building values. The phase runs from Start
 * to Key, AfterKey and Value, back to Key at each top-level comma, and to Done at the outer
 * closing bracket or when the body does not open with an object. All state lives in members, so a
 * piece may end anywhere, even inside an escape. A member counts only once its value has ended.
 */
#include "lsp/message_envelope.h"

namespace qmk {

namespace {

// Longer keys are neither "id" nor "method"; longer ids are not kept.
constexpr std::size_t kMaxKey = 8;
constexpr std::size_t kMaxId = 256;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// A repeated id replaces the earlier one, as in read_json; one that is too long also clears the
// earlier text, while has_id stays set.
void EnvelopeScanner::end_member() {
  if (member_ == Member::Id) {
    facts_.has_id = true;
    if (id_too_long_ || id_.empty()) facts_.id_text.reset();
    else facts_.id_text = id_;
  } else if (member_ == Member::Method) {
    facts_.has_method = true;
  }
  member_ = Member::Other;
  phase_ = Phase::Key;
}

void EnvelopeScanner::keep_id_byte(char c) {
  if (phase_ != Phase::Value || member_ != Member::Id || id_too_long_) return;
  // 256 bytes fit; the next one marks the id as too long.
  if (id_.size() == kMaxId) {
    id_too_long_ = true;
    return;
  }
  id_.push_back(c);
}

void EnvelopeScanner::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (phase_ == Phase::Done) return;
    if (in_string_) {
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == '"') {
        in_string_ = false;
        if (depth_ == 1 && phase_ == Phase::Key) {
          phase_ = Phase::AfterKey;
          member_ = key_ == "id" ? Member::Id : key_ == "method" ? Member::Method : Member::Other;
          continue;
        }
      }
      if (depth_ == 1 && phase_ == Phase::Key) {
        // Holds at most nine bytes, enough to keep a longer key from matching "id" or "method".
        if (key_.size() <= kMaxKey) key_.push_back(c);
      } else {
        keep_id_byte(c);
      }
      continue;
    }
    if (is_white(c)) continue;
    if (phase_ == Phase::Start) {
      // Only an object has members to look at.
      if (c != '{') {
        phase_ = Phase::Done;
        return;
      }
      facts_.object = true;
      depth_ = 1;
      phase_ = Phase::Key;
      continue;
    }
    switch (c) {
      case '"':
        in_string_ = true;
        if (depth_ == 1 && phase_ == Phase::Key) key_.clear();
        else keep_id_byte(c);
        break;
      case '{':
      case '[':
        ++depth_;
        keep_id_byte(c);
        break;
      case '}':
      case ']':
        if (depth_ == 1) {
          // The last member has no comma after it, so it ends here.
          if (phase_ == Phase::Value) end_member();
          phase_ = Phase::Done;
          return;
        }
        --depth_;
        keep_id_byte(c);
        break;
      case ',':
        if (depth_ == 1) end_member();
        else keep_id_byte(c);
        break;
      case ':':
        if (depth_ == 1 && phase_ == Phase::AfterKey) {
          phase_ = Phase::Value;
          id_.clear();
          id_too_long_ = false;
        } else {
          keep_id_byte(c);
        }
        break;
      default:
        keep_id_byte(c);
        break;
    }
  }
}

EnvelopeFacts EnvelopeScanner::facts() const { return facts_; }

}  // namespace qmk
