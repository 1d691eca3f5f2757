/*
 * Turns the JSON text of the game database into an AllDataV2. parse_game_data has
 * read_json_document flatten the text into a node list, which Decoder then walks by index, filling
 * the records and moving strings out of the nodes, so one list serves a single decoding. The first
 * failure that sticks leaves a message with its position in the decoder, and false passes up
 * through the calling readers. load_game_data makes such a failure fatal, and GAME_DATA calls it
 * for the embedded text on first dereference.
 */
#include "data/hoi4_data.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "data/json_document.h"

// Only the addresses of these two symbols matter: the text is the bytes from begin up to, but not
// including, end.
extern "C" const char qmk_embed_hoi4_data_v2_begin[];
extern "C" const char qmk_embed_hoi4_data_v2_end[];

namespace qmk {

namespace {

using Kind = JsonNode::Kind;

// The position of a name is the numeric value of its BlockType: read_enum casts the index and
// block_type_name indexes by the value. "modifier" sits at 4, as BlockType::Modifier does, so the
// table and the enum must change together.
constexpr std::array<std::string_view, 11> kBlockTypeNames{
    "trigger_scope", "value_trigger", "effect_scope", "value_effect",     "modifier",        "flow_control",
    "dual_scope",    "idea_property", "array_scope",  "scripted_trigger", "scripted_effect",
};

// Tied to StackBehaviour by position in the same way: "passthrough" at index 1 is
// StackBehaviour::Passthrough.
constexpr std::array<std::string_view, 3> kStackBehaviourNames{"push", "passthrough", "transparent"};

// Joins the accepted names for read_enum's error text, as in `push`, `passthrough`, `transparent`.
template <std::size_t N>
std::string variant_list(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

// Short form of a value for error messages.
std::string describe_found(const JsonNode& node) {
  switch (node.kind) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return fmt::format("boolean `{}`", node.boolean);
    case Kind::Unsigned:
      return fmt::format("integer `{}`", node.unsigned_value);
    case Kind::Negative:
      return fmt::format("integer `{}`", node.negative_value);
    case Kind::Float:
      // A Float node keeps its written form, so 1.50 is reported as 1.50 and not reformatted.
      return fmt::format("number `{}`", node.text);
    case Kind::String: {
      // The limit counts bytes: a 60-byte string is shown whole, a 61-byte one as its first 60
      // bytes and three dots.
      constexpr std::size_t kShown = 60;
      if (node.text.size() <= kShown) return fmt::format("string \"{}\"", node.text);
      return fmt::format("string \"{}...\"", std::string_view(node.text).substr(0, kShown));
    }
    case Kind::Array:
      return "an array";
    case Kind::Object:
      return "an object";
  }
  return "a value";
}

// Reads the node list of a database text into records.
class Decoder {
 public:
  // Keeps a view of the text and a reference to the nodes, so both must outlive the decoder. The
  // nodes are not const because read_string and read_map move strings out of them.
  Decoder(std::string_view text, std::vector<JsonNode>& nodes) : text_(text), nodes_(nodes) {}

  bool read_document(AllDataV2& out) {
    constexpr std::array<std::string_view, 6> kFields{"version",   "triggers", "effects",
                                                      "modifiers", "scopes",   "transparent_block_types"};
    // Bit f of the mask stands for kFields[f], counted from the right. 0b001111 requires version,
    // triggers, effects and modifiers; scopes and transparent_block_types may be absent and then
    // stay empty.
    return read_record(0, "the game database object", kFields, 0b001111, [&](std::size_t f, std::uint32_t at) {
      switch (f) {
        case 0:
          return read_u32(at, out.version);
        case 1:
          return read_entity_map(at, out.triggers);
        case 2:
          return read_entity_map(at, out.effects);
        case 3:
          return read_entity_map(at, out.modifiers);
        case 4:
          return read_scope_map(at, out.scopes);
        default:
          return read_string_list(at, out.transparent_block_types);
      }
    });
  }

  const std::string& error() const { return error_; }

 private:
  // Returns false so that a reader can report and leave in one statement. A later call replaces
  // the earlier message, which read_scopes_format relies on.
  bool fail(std::size_t offset, std::string_view message) {
    error_ = fmt::format("{} at {}", message, describe_json_position(text_, offset));
    return false;
  }

  // Reports the place where the value ended, which for an array or object is its closing bracket.
  bool type_error(std::uint32_t at, std::string_view expected) {
    const JsonNode& node = nodes_[at];
    return fail(node.end_offset, fmt::format("invalid type: {}, expected {}", describe_found(node), expected));
  }

  // Reads the object at `at` as a record with the given fields: unknown keys
  // are skipped, a known key given twice fails, and every field whose bit is
  // set in `required` must be present.
  template <std::size_t N, typename OnField>
  bool read_record(std::uint32_t at, std::string_view what, const std::array<std::string_view, N>& fields,
                   std::uint32_t required, OnField&& on_field) {
    // `seen` and `required` hold one bit per field in 32 bits.
    static_assert(N <= 32);
    if (nodes_[at].kind != Kind::Object) return type_error(at, what);
    const std::uint32_t end = nodes_[at].end;
    std::uint32_t seen = 0;
    // Jumping to `end` passes over the whole subtree of a member. If member 1 is an array of two
    // numbers, its elements are nodes 2 and 3 and its `end` is 4, the next member.
    for (std::uint32_t i = at + 1; i < end; i = nodes_[i].end) {
      const std::string& key = nodes_[i].key;
      std::size_t f = 0;
      while (f < N && fields[f] != key) ++f;
      // An unknown key is passed over with everything nested in it, whatever its type.
      if (f == N) continue;
      if (seen & (1u << f)) return fail(nodes_[i].offset, fmt::format("duplicate field `{}`", key));
      seen |= 1u << f;
      // The callback has already stored its error, so nothing is added here.
      if (!on_field(f, i)) return false;
    }
    // Bits required but not seen. With required 0b101 and seen 0b001 this is 0b100, and the loop
    // below stops at f = 2. Only the first missing field in table order is named.
    const std::uint32_t missing = required & ~seen;
    if (missing != 0) {
      std::size_t f = 0;
      while (!(missing & (1u << f))) ++f;
      return fail(nodes_[at].end_offset, fmt::format("missing field `{}`", fields[f]));
    }
    return true;
  }

  // Calls `on_member(index)` for each member of the object at `at`.
  template <typename OnMember>
  bool for_each_member(std::uint32_t at, OnMember&& on_member) {
    if (nodes_[at].kind != Kind::Object) return type_error(at, "a map");
    for (std::uint32_t i = at + 1; i < nodes_[at].end; i = nodes_[i].end) {
      if (!on_member(i)) return false;
    }
    return true;
  }

  // Counts direct children only, by hopping from sibling to sibling; a scalar node gives 0 because
  // its `end` is the next index. The callers use it to reserve space once.
  std::size_t child_count(std::uint32_t at) const {
    std::size_t n = 0;
    for (std::uint32_t i = at + 1; i < nodes_[at].end; i = nodes_[i].end) ++n;
    return n;
  }

  bool read_string(std::uint32_t at, std::string& out) {
    if (nodes_[at].kind != Kind::String) return type_error(at, "a string");
    // The node's text is given up here, so the same node must not be read as a string a second
    // time.
    out = std::move(nodes_[at].text);
    return true;
  }

  bool read_bool(std::uint32_t at, bool& out) {
    if (nodes_[at].kind != Kind::Boolean) return type_error(at, "a boolean");
    out = nodes_[at].boolean;
    return true;
  }

  bool read_u32(std::uint32_t at, std::uint32_t& out) {
    const JsonNode& node = nodes_[at];
    constexpr std::string_view kExpected = "an unsigned 32-bit integer";
    // The range is checked before the narrowing cast: 4294967295 is accepted, while 4294967296
    // falls through to the "invalid value" error below.
    if (node.kind == Kind::Unsigned && node.unsigned_value <= std::numeric_limits<std::uint32_t>::max()) {
      out = static_cast<std::uint32_t>(node.unsigned_value);
      return true;
    }
    if (node.kind == Kind::Negative && node.negative_value == 0) {  // "-0"
      out = 0;
      return true;
    }
    // An integer outside the range is the right type with a wrong value, so it gets its own
    // wording; other kinds are reported as a type error.
    if (node.kind == Kind::Unsigned || node.kind == Kind::Negative) {
      return fail(node.end_offset, fmt::format("invalid value: {}, expected {}", describe_found(node), kExpected));
    }
    return type_error(at, kExpected);
  }

  bool read_string_list(std::uint32_t at, std::vector<std::string>& out) {
    if (nodes_[at].kind != Kind::Array) return type_error(at, "an array of strings");
    out.reserve(child_count(at));
    for (std::uint32_t i = at + 1; i < nodes_[at].end; i = nodes_[i].end) {
      // Each string is read straight into its new slot, so a failure leaves the list partly
      // filled.
      if (!read_string(i, out.emplace_back())) return false;
    }
    return true;
  }

  // Looks the name up without moving it out of the node, since the error message still needs the
  // text.
  bool read_scope(std::uint32_t at, Scope& out) {
    const JsonNode& node = nodes_[at];
    if (node.kind != Kind::String) return type_error(at, "a scope name");
    const auto scope = scope_from_name(node.text);
    if (!scope) return fail(node.end_offset, unknown_scope_message(node.text));
    out = *scope;
    return true;
  }

  // An explicit null means no scope, the same result as leaving the field out. An unknown scope
  // name is still an error.
  bool read_optional_scope(std::uint32_t at, std::optional<Scope>& out) {
    if (nodes_[at].kind == Kind::Null) {
      out.reset();
      return true;
    }
    // Reading into a local first leaves `out` untouched when the name is rejected.
    Scope scope{};
    if (!read_scope(at, scope)) return false;
    out = scope;
    return true;
  }

  // The index of the matching name becomes the enumerator, so "transparent" in
  // kStackBehaviourNames gives 2. The match is exact, including case.
  template <typename E, std::size_t N>
  bool read_enum(std::uint32_t at, const std::array<std::string_view, N>& names, E& out) {
    const JsonNode& node = nodes_[at];
    if (node.kind != Kind::String) return type_error(at, "a string");
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == node.text) {
        out = static_cast<E>(i);
        return true;
      }
    }
    return fail(node.end_offset,
                fmt::format("unknown variant `{}`, expected one of {}", node.text, variant_list(names)));
  }

  // Scopes are written either as a list of scope names or as the object form;
  // neither fitting is one error whatever went wrong inside the attempts.
  bool read_scopes_format(std::uint32_t at, ScopeUsageHelper& out) {
    if (read_scope_list(at, out.usage)) {
      // The list form has no place for a restriction.
      out.usage_restriction.clear();
      return true;
    }
    // Drops scopes that the list attempt pushed before it failed, so the object form starts from
    // an empty record.
    out = ScopeUsageHelper{};
    if (read_scope_usage_helper(at, out)) return true;
    // Replaces the more specific message that the object attempt has just stored.
    return fail(nodes_[at].end_offset, "data did not match any variant of untagged enum ScopesFormat");
  }

  // Quiet attempt: no error text, nothing moved out of the nodes.
  bool read_scope_list(std::uint32_t at, std::vector<Scope>& out) {
    // Returns false without calling fail, because the object form still has to be tried.
    if (nodes_[at].kind != Kind::Array) return false;
    out.clear();
    out.reserve(child_count(at));
    for (std::uint32_t i = at + 1; i < nodes_[at].end; i = nodes_[i].end) {
      if (nodes_[i].kind != Kind::String) return false;
      const auto scope = scope_from_name(nodes_[i].text);
      if (!scope) return false;
      out.push_back(*scope);
    }
    return true;
  }

  bool read_scope_usage_helper(std::uint32_t at, ScopeUsageHelper& out) {
    constexpr std::array<std::string_view, 2> kFields{"usage", "usage_restriction"};
    // Only `usage` is required; a missing restriction stays an empty string.
    return read_record(at, "struct ScopeUsageHelper", kFields, 0b01, [&](std::size_t f, std::uint32_t i) {
      if (f == 0) {
        if (nodes_[i].kind != Kind::Array) return type_error(i, "an array of scope names");
        out.usage.reserve(child_count(i));
        for (std::uint32_t e = i + 1; e < nodes_[i].end; e = nodes_[e].end) {
          if (!read_scope(e, out.usage.emplace_back())) return false;
        }
        return true;
      }
      return read_string(i, out.usage_restriction);
    });
  }

  bool read_parameter(std::uint32_t at, ParameterDef& out) {
    constexpr std::array<std::string_view, 5> kFields{"type", "value_type", "description", "optional", "repeated"};
    // Only `type` is required. The other members keep the defaults of ParameterDef, so `optional`
    // and `repeated` are false when absent.
    return read_record(at, "struct ParameterDef", kFields, 0b00001, [&](std::size_t f, std::uint32_t i) {
      switch (f) {
        case 0:
          return read_string(i, out.type);
        case 1:
          return read_string(i, out.value_type);
        case 2:
          return read_string(i, out.description);
        case 3:
          return read_bool(i, out.optional);
        default:
          return read_bool(i, out.repeated);
      }
    });
  }

  bool read_entity(std::uint32_t at, HOI4Entity& out) {
    constexpr std::array<std::string_view, 13> kFields{"name",
                                                       "description",
                                                       "scopes",
                                                       "pushes_scope",
                                                       "parameters",
                                                       "examples",
                                                       "stack_behaviour",
                                                       "block_type",
                                                       "version_added",
                                                       "notes",
                                                       "vanilla_usage_count",
                                                       "deprecated",
                                                       "param_container"};
    // 0b101 requires bit 0, name, and bit 2, scopes. Absent fields keep the defaults of
    // HOI4Entity, such as Passthrough for stack_behaviour and ValueEffect for block_type. The case
    // numbers follow the order of kFields.
    return read_record(at, "struct HOI4Entity", kFields, 0b101, [&](std::size_t f, std::uint32_t i) {
      switch (f) {
        case 0:
          return read_string(i, out.name);
        case 1:
          return read_string(i, out.description);
        case 2:
          return read_scopes_format(i, out.scopes);
        case 3:
          return read_optional_scope(i, out.pushes_scope);
        case 4:
          // The parameter's name is the map key; ParameterDef itself does not hold it.
          return read_map(i, out.parameters, [&](std::uint32_t m, ParameterDef& p) { return read_parameter(m, p); });
        case 5:
          return read_string_list(i, out.examples);
        case 6:
          return read_enum(i, kStackBehaviourNames, out.stack_behaviour);
        case 7:
          return read_enum(i, kBlockTypeNames, out.block_type);
        case 8:
          return read_string(i, out.version_added);
        case 9:
          return read_string(i, out.notes);
        case 10:
          return read_u32(i, out.vanilla_usage_count);
        case 11:
          return read_bool(i, out.deprecated);
        default:
          return read_bool(i, out.param_container);
      }
    });
  }

  bool read_chain_target(std::uint32_t at, ChainTarget& out) {
    constexpr std::array<std::string_view, 2> kFields{"scope", "restriction"};
    return read_record(at, "struct ChainTarget", kFields, 0b01, [&](std::size_t f, std::uint32_t i) {
      return f == 0 ? read_scope(i, out.scope) : read_string(i, out.restriction);
    });
  }

  bool read_scope_info(std::uint32_t at, ScopeInfo& out) {
    constexpr std::array<std::string_view, 2> kFields{"description", "chain_targets"};
    // Nothing is required, so an empty object is a valid entry.
    return read_record(at, "struct ScopeInfo", kFields, 0, [&](std::size_t f, std::uint32_t i) {
      if (f == 0) return read_string(i, out.description);
      return read_map(i, out.chain_targets, [&](std::uint32_t m, ChainTarget& t) { return read_chain_target(m, t); });
    });
  }

  // A map field: every member becomes an entry; a repeated key replaces the
  // earlier entry.
  template <typename Map, typename ReadValue>
  bool read_map(std::uint32_t at, Map& out, ReadValue&& read_value) {
    if (nodes_[at].kind != Kind::Object) return type_error(at, "a map");
    out.reserve(child_count(at));
    return for_each_member(at, [&](std::uint32_t i) {
      // A fresh value for each member means a repeated key replaces the whole earlier entry
      // instead of merging with it. Both entries must still decode without error.
      typename Map::mapped_type value{};
      if (!read_value(i, value)) return false;
      // The key is moved only after the value has been read successfully.
      out.insert_or_assign(std::move(nodes_[i].key), std::move(value));
      return true;
    });
  }

  bool read_entity_map(std::uint32_t at, EntityMap& out) {
    return read_map(at, out, [&](std::uint32_t i, HOI4Entity& e) { return read_entity(i, e); });
  }

  bool read_scope_map(std::uint32_t at, absl::flat_hash_map<std::string, ScopeInfo>& out) {
    return read_map(at, out, [&](std::uint32_t i, ScopeInfo& s) { return read_scope_info(i, s); });
  }

  // Needed only to turn byte offsets into line and column for errors.
  std::string_view text_;
  std::vector<JsonNode>& nodes_;
  std::string error_;
};

bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// A value beyond the table gives an empty view instead of an out-of-range access.
std::string_view block_type_name(BlockType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < kBlockTypeNames.size() ? kBlockTypeNames[i] : std::string_view();
}

std::string_view stack_behaviour_name(StackBehaviour behaviour) {
  const auto i = static_cast<std::size_t>(behaviour);
  return i < kStackBehaviourNames.size() ? kStackBehaviourNames[i] : std::string_view();
}

GameDataParse parse_game_data(std::string_view text) {
  GameDataParse result;
  JsonRead read = read_json_document(text);
  if (!read.document) {
    result.error = std::move(read.error);
    return result;
  }
  // Decoding goes into a local, so `result.data` stays empty on each failing path and ok() returns
  // false.
  AllDataV2 data;
  Decoder decoder(text, read.document->nodes);
  if (!decoder.read_document(data)) {
    result.error = decoder.error();
    return result;
  }
  // Starts just past the root value and accepts only whitespace. This runs after decoding, so an
  // error inside the database is reported first.
  for (std::size_t i = read.document->end_offset; i < text.size(); ++i) {
    if (!is_json_whitespace(text[i])) {
      // describe_json_position takes a count of bytes that includes the offending one. In a
      // one-line text whose root ends after 10 bytes, followed by a space and an x, i is 11 and
      // the column is 12.
      result.error = fmt::format("trailing characters at {}", describe_json_position(text, i + 1));
      return result;
    }
  }
  result.data = std::move(data);
  return result;
}

// The length comes from the distance between the two symbols, so the text needs no terminating
// zero.
std::string_view embedded_game_data_text() {
  return {qmk_embed_hoi4_data_v2_begin,
          static_cast<std::size_t>(qmk_embed_hoi4_data_v2_end - qmk_embed_hoi4_data_v2_begin)};
}

AllDataV2 load_game_data(std::string_view text) {
  GameDataParse parsed = parse_game_data(text);
  if (!parsed.ok()) {
    // The text is fixed at build time: failing to read it is a broken build.
    std::fprintf(stderr, "Failed to parse hoi4_data_v2.json \u2014 file is malformed or missing: %s\n",
                 parsed.error.c_str());
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
  }
  // Moves the maps out of the optional instead of copying the whole database.
  return std::move(*parsed.data);
}

AllDataV2 load_game_data() { return load_game_data(embedded_game_data_text()); }

// Loading must not itself dereference GAME_DATA: re-entering the initialisation of a local static
// is undefined behaviour.
const AllDataV2& GameDataRef::operator*() const {
  // Never released: readers on other threads may outlive static destruction.
  static const AllDataV2* const data = new AllDataV2(load_game_data());
  return *data;
}

}  // namespace qmk
