/*
 * Translates between Scope values and their two spellings through tables built at compile time. A
 * value indexes the name table directly; a text is compared just with the names of its own length.
 * The views handed out point at string literals, so they outlive the call.
 */
#include "data/scope.h"

namespace qmk {

namespace {

struct ScopeNames {
  std::string_view name;
  std::string_view display;
};

// Rows follow the numbering of Scope: row 7 is read for Scope::Achievement, so a row added or
// moved here alone would shift names.
constexpr std::array<ScopeNames, kScopeCount> kNames{{
    {"Global", "Global"},
    {"Country", "Country"},
    {"State", "State"},
    {"Unit", "Unit"},
    {"Character", "Character"},
    {"MusicStation", "Music Station"},
    {"MusicTrack", "Music Track"},
    {"Achievement", "Achievement"},
    {"Ribbon", "Ribbon"},
    {"Idea", "Idea"},
    {"HiddenIdeaCategory", "Hidden Idea Category"},
    {"FocusTree", "Focus Tree"},
    {"NationalFocus", "National Focus"},
    {"StrategicRegion", "Strategic Region"},
    {"Ace", "Ace"},
    {"TechnologyTags", "Technology Tags"},
    {"Technologies", "Technologies"},
    {"TechnologyCategories", "Technology Categories"},
    {"TechnologyFolders", "Technology Folders"},
    {"ModifierBag", "Modifier Bag"},
    {"OnActions", "On Actions"},
    {"Unknown", "Unknown"},
}};

constexpr std::array<Scope, kScopeCount> make_all_scopes() {
  std::array<Scope, kScopeCount> out{};
  for (std::size_t i = 0; i < kScopeCount; ++i) out[i] = static_cast<Scope>(i);
  return out;
}

constexpr std::array<Scope, kScopeCount> kAllScopes = make_all_scopes();

// Longest database spelling is "TechnologyCategories" (20 bytes).
constexpr std::size_t kMaxNameLength = 20;

// Scopes grouped by the length of their database spelling.
struct LengthBuckets {
  // items[len] starts with counts[len] row numbers: Unit and Idea have 4 letters, so items[4]
  // starts 3, 9 and counts[4] is 2.
  std::array<std::array<std::uint8_t, kScopeCount>, kMaxNameLength + 1> items{};
  std::array<std::uint8_t, kMaxNameLength + 1> counts{};
};

constexpr LengthBuckets make_length_buckets() {
  LengthBuckets b{};
  for (std::size_t i = 0; i < kScopeCount; ++i) {
    const std::size_t len = kNames[i].name.size();
    // A name over kMaxNameLength would index past the arrays, which stops the build, as kByLength
    // is constexpr.
    b.items[len][b.counts[len]++] = static_cast<std::uint8_t>(i);
  }
  return b;
}

constexpr LengthBuckets kByLength = make_length_buckets();

std::size_t index_of(Scope scope) {
  const auto i = static_cast<std::size_t>(scope);
  // A number outside the enum, such as 40, gets the Unknown row instead of a read past the table.
  return i < kScopeCount ? i : static_cast<std::size_t>(Scope::Unknown);
}

}  // namespace

const std::array<Scope, kScopeCount>& all_scopes() { return kAllScopes; }

std::string_view scope_name(Scope scope) { return kNames[index_of(scope)].name; }

std::string_view scope_display_name(Scope scope) { return kNames[index_of(scope)].display; }

std::vector<std::string_view> scope_display_names(const std::vector<Scope>& scopes) {
  std::vector<std::string_view> out;
  out.reserve(scopes.size());
  for (Scope s : scopes) out.push_back(scope_display_name(s));
  return out;
}

std::optional<Scope> scope_from_name(std::string_view name) {
  // Keeps len within the buckets, which end at 20. An empty name passes and finds counts[0] at 0,
  // so the result is nullopt.
  if (name.size() > kMaxNameLength) return std::nullopt;
  const std::size_t len = name.size();
  for (std::size_t k = 0; k < kByLength.counts[len]; ++k) {
    const std::uint8_t i = kByLength.items[len][k];
    if (kNames[i].name == name) return static_cast<Scope>(i);
  }
  return std::nullopt;
}

std::string unknown_scope_message(std::string_view name) {
  std::string out = "unknown scope `";
  out.append(name);
  out += "`, expected one of ";
  for (std::size_t i = 0; i < kScopeCount; ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out.append(kNames[i].name);
    out += '`';
  }
  return out;
}

Scope current_scope(const ScopeStack& stack) { return stack.empty() ? Scope::Global : stack.back().scope; }

}  // namespace qmk
