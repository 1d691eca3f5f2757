/*
 * Checks the value text of one localisation entry and returns findings placed at byte offsets
 * within it. Three scanners cut the text into matches for square brackets, dollar variables and
 * colour codes, and a short-lived checker judges those matches against fixed word lists and the
 * names the caller supplies. Matches are views into the entry's text, and column arithmetic
 * depends on that, so the entry must outlive the check and no step may copy a piece before its
 * position is taken.
 */
#include "parser/loc_checks.h"

#include <array>

#include <fmt/format.h>

#include "parser/finding_code.h"
#include "utils/ascii_case.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Matched without regard to ASCII case. The stated count must follow the list: a name too many
// fails to compile, while one too few leaves an empty view at the end that would match an empty
// part.
constexpr std::array<std::string_view, 89> LOC_BRACKET_FUNCTIONS = {
    "GetName", "GetNameDef", "GetNameDefCap", "GetAdjective", "GetAdjectiveCap", "GetTag", "GetRulingIdeology",
    "GetRulingIdeologyNoun", "GetPartyName", "GetPartySupport", "GetLeaderName", "GetLeaderNameDef",
    "GetPlayerName", "GetCapitalName", "GetLastElection", "GetRulingParty", "GetRulingPartyLong",
    "GetCommunistParty", "GetDemocraticParty", "GetFascistParty", "GetNeutralParty", "GetCommunistLeader",
    "GetDemocraticLeader", "GetFascistLeader", "GetNeutralLeader", "GetPowerBalanceName", "GetPowerBalanceModDesc",
    "GetRightSideName", "GetLeftSideName", "GetActiveSideName", "GetTrendingSideName", "GetActiveRangeName",
    "GetActiveRangeModDesc", "GetActiveRangeRuleDesc", "GetActiveRangeActivationEffect",
    "GetActiveRangeDeactivationEffect", "GetChangeRateDesc", "GetBopTrendTextIcon", "GetSheHe", "GetSheHeCap",
    "GetHerHim", "GetHerHimCap", "GetHerHis", "GetHerHisCap", "GetHersHis", "GetHersHisCap", "GetHerselfHimself",
    "GetHerselfHimselfCap", "GetIdeology", "GetIdeologyGroup", "GetRank", "GetCodeName", "GetCallsign",
    "GetSurname", "GetFullName", "GetWing", "GetWingShort", "GetAceType", "GetMissionRegion", "GetTokenKey",
    "GetTokenLocalizedKey", "GetDateString", "GetDateStringShortMonth", "GetDateStringNoHour",
    "GetDateStringNoHourLong", "GetManpower", "GetFactionName", "GetAgency", "GetNameWithFlag", "GetFlag",
    "GetDate", "GetTime", "GetYear", "GetMonth", "GetDay", "GetID", "GetCapitalVictoryPointName", "GetOldName",
    "GetOldNameDef", "GetOldNameDefCap", "GetOldAdjective", "GetOldAdjectiveCap", "GetNonIdeologyName",
    "GetNonIdeologyNameDef", "GetNonIdeologyNameDefCap", "GetNonIdeologyAdjective", "GetNonIdeologyAdjectiveCap",
    "GetLeader", "GetDateText",
};

constexpr std::array<std::string_view, 22> LOC_SCOPE_WORDS = {
    "ROOT",     "THIS",     "FROM",       "PREV",     "UNIT",          "STATE",    "COUNTRY",   "CHARACTER",
    "GLOBAL",   "Owner",    "Controller", "Capital",  "Leader",        "Ace",      "IndustrialOrg", "Building",
    "Province", "Operation", "SpecialProject", "PurchaseContract", "Terrain", "UnitLeader",
};

// Compared exactly, case included, unlike the two lists above.
constexpr std::array<std::string_view, 7> LOC_FORMATTER_NAMES = {
    "idea_name", "idea_desc", "tech_effect", "advisor_desc", "character_name", "country_culture",
    "building_state_modifier",
};

// Two bytes in UTF-8, which is why the colour code sits at offset 2 from a match and a whole
// colour symbol is 3 wide.
constexpr std::string_view kSection = "\xC2\xA7";  // '§'

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

template <std::size_t N>
bool in_list_ignore_case(const std::array<std::string_view, N>& list, std::string_view word) {
  for (const auto w : list) {
    if (equals_ignore_ascii_case(w, word)) return true;
  }
  return false;
}

// The range test must come before the cast: narrowed to a char, U+0141 would become 0x41, an 'A',
// and pass.
bool is_format_char(char32_t c) {
  if (c < 0x80) {
    const char a = static_cast<char>(c);
    if (is_ascii_letter(a) || is_ascii_digit(a)) return true;
    return std::string_view("!*^=%+-.").find(a) != std::string_view::npos;
  }
  return false;
}

// One match of a fixed pattern: the whole match and its group.
struct Match {
  // Byte offset of the opening delimiter, not of the group.
  std::size_t start;
  std::string_view group;
};

// "[" content "]" with non-empty content free of "]", leftmost first.
std::vector<Match> bracket_matches(std::string_view text) {
  std::vector<Match> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto open = text.find('[', i);
    if (open == std::string_view::npos) break;
    const auto close = text.find(']', open + 1);
    if (close == std::string_view::npos) break;
    // An empty pair yields nothing, and the scan resumes just behind its "[".
    if (close == open + 1) {
      i = open + 1;
      continue;
    }
    out.push_back({open, text.substr(open + 1, close - open - 1)});
    i = close + 1;
  }
  return out;
}

// "$" content "$" with non-empty content, leftmost first.
std::vector<Match> variable_matches(std::string_view text) {
  std::vector<Match> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto open = text.find('$', i);
    if (open == std::string_view::npos) break;
    const auto close = text.find('$', open + 1);
    if (close == std::string_view::npos) break;
    // The second "$" of an empty pair may still open a variable, so the scan resumes on it: "$$A$"
    // gives group "A" at offset 1. After a real match the closing "$" is used up, so "$A$B$" gives
    // only "A".
    if (close == open + 1) {
      i = close;
      continue;
    }
    out.push_back({open, text.substr(open + 1, close - open - 1)});
    i = close + 1;
  }
  return out;
}

// "§" followed by one ASCII letter, digit or "!".
std::vector<Match> colour_matches(std::string_view text) {
  std::vector<Match> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto at = text.find(kSection, i);
    // A symbol with no byte after it ends the scan; being the leftmost one left, it has no other
    // behind it.
    if (at == std::string_view::npos || at + 2 >= text.size()) break;
    const char c = text[at + 2];
    if (is_ascii_letter(c) || is_ascii_digit(c) || c == '!') {
      out.push_back({at, text.substr(at + 2, 1)});
      i = at + 3;
    } else {
      // Skips only the symbol itself, so in "§§Y" the second symbol is still found and gives "Y".
      i = at + 2;
    }
  }
  return out;
}

// Holds references and non-owning lookups, so it must not outlive the arguments it was built from.
class Checker {
 public:
  Checker(const LocEntry& entry, LocNameLookup event_targets, LocNameLookup scripted_localisations,
          const LocNameSet& colour_codes, const LocNameSet& country_tags)
      : entry_(entry),
        text_(entry.text),
        event_targets_(event_targets),
        scripted_localisations_(scripted_localisations),
        colour_codes_(colour_codes),
        country_tags_(country_tags) {}

  std::vector<Finding> run() {
    for (const auto& m : bracket_matches(text_)) check_bracket(m);
    for (const auto& m : variable_matches(text_)) {
      // A variable without a "|" gets no check here; of "$X|H$" only "H" is looked at.
      const auto bar = m.group.find('|');
      if (bar != std::string_view::npos) check_format(m.group.substr(bar + 1));
    }
    check_colours();
    // A member is not moved implicitly on return, so the move is spelled out. It empties the
    // checker's result, which makes run() a one-time call.
    return std::move(findings_);
  }

 private:
  // Turns an offset in the value into a column on the entry's line, with an exclusive end: text
  // column 10, start 4 and width 3 give columns 14 to 17.
  void add(SiteSeverityCode code, FindingSeverity severity, std::string message, std::size_t start,
           std::size_t width) {
    const std::uint32_t line = entry_.key_range.start_line;
    const auto col = static_cast<std::uint32_t>(entry_.text_column + start);
    Finding f;
    f.message = std::move(message);
    set_code(f, code, severity);
    f.range = LineColRange{line, col, line, col + static_cast<std::uint32_t>(width)};
    findings_.push_back(std::move(f));
  }

  // Pointer subtraction, valid only for a view cut from text_; a view of a copied string would
  // make it undefined.
  std::size_t offset_of(std::string_view part) const { return static_cast<std::size_t>(part.data() - text_.data()); }

  // Every character of a variable format that is not a formatting character,
  // reported at its first occurrence in the format.
  void check_format(std::string_view format) {
    std::size_t i = 0;
    while (i < format.size()) {
      const auto d = decode_utf8(format, i);
      // Decoding whole characters keeps a multi-byte one in one piece in the message instead of
      // reporting its bytes singly.
      if (!is_format_char(d.code_point)) {
        const std::string_view ch = format.substr(i, d.length);
        const std::size_t first = format.find(ch);
        add(DiagnosticCode::invalid_var_format, FindingSeverity::Warning,
            fmt::format("Invalid variable formatting code: '{}'", ch), offset_of(format) + first, 1);
      }
      i += d.length;
    }
  }

  // Picks the piece of a parenthesised group to check. "(A)" gives "A" and "(A ? B : C)" gives
  // "B"; "(A ? .B : .C)" gives "A", because a branch that starts with a dot names no scope of its
  // own. Without a colon the condition is taken. The result stays a view into the group.
  static std::string_view content_of(std::string_view group) {
    if (group.size() < 2 || group.front() != '(' || group.back() != ')') return group;
    const std::string_view inner = group.substr(1, group.size() - 2);
    const auto q = inner.find('?');
    if (q == std::string_view::npos) return inner;
    const std::string_view cond = trim_white_space(inner.substr(0, q));
    const std::string_view rest = trim_white_space(inner.substr(q + 1));
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return cond;
    const std::string_view then = trim_white_space(rest.substr(0, colon));
    if (then.empty()) return then;
    if (then.front() == '.') return cond;
    return then;
  }

  bool part_accepted(std::string_view part) const {
    if (in_list_ignore_case(LOC_SCOPE_WORDS, part)) return true;
    if (event_targets_(part) || scripted_localisations_(part)) return true;
    // Starts true, so an empty part, which has no character to refute it, is accepted like a
    // number.
    bool digits = true;
    for (const char c : part) digits = digits && is_ascii_digit(c);
    if (digits) return true;
    if (in_list_ignore_case(LOC_BRACKET_FUNCTIONS, part)) return true;
    // Last resort: a letter followed by two letters or digits has the shape of a country tag. It
    // is upper-cased before the lookup, so "ger" is sought as "GER".
    if (part.size() == 3 && is_ascii_letter(part[0]) && (is_ascii_letter(part[1]) || is_ascii_digit(part[1])) &&
        (is_ascii_letter(part[2]) || is_ascii_digit(part[2]))) {
      const std::string tag{ascii_upper_char(part[0]), ascii_upper_char(part[1]), ascii_upper_char(part[2])};
      // With no tags known, a tag cannot be told from a wrong word, so the shape alone is enough.
      return country_tags_.empty() || country_tags_.contains(tag);
    }
    return false;
  }

  void check_bracket(const Match& m) {
    const std::size_t b = m.start;
    // No return after this finding: the content behind the backslash is still checked as a normal
    // bracket.
    if (b > 0 && text_[b - 1] == '\\') {
      add(DiagnosticCode::escaped_bracket, FindingSeverity::Warning,
          "Backslash-escaped square bracket (\\) is not valid in HOI4. The game will treat \\ as an illegal break "
          "character and still attempt to parse [..]. Remove the backslash.",
          b, 1);
    }
    const std::string_view c = content_of(m.group);
    // Content that starts with "?" is not split into scopes; only a format after its "|" is
    // checked, by the same rules as for a dollar variable.
    if (c.starts_with('?')) {
      const auto bar = c.find('|', 1);
      if (bar != std::string_view::npos) check_format(c.substr(bar + 1));
      return;
    }
    // Here the name comes before the "|", and what follows it is not examined. This test must stay
    // behind the "?" case, whose "|" introduces a format instead.
    if (const auto bar = c.find('|'); bar != std::string_view::npos) {
      const std::string_view name = c.substr(0, bar);
      bool known = false;
      for (const auto f : LOC_FORMATTER_NAMES) known = known || f == name;
      if (!known) {
        add(DiagnosticCode::unknown_loc_formatter, FindingSeverity::Warning,
            fmt::format("Unknown localization formatter: '{}'", name), b + 1, name.size());
      }
      return;
    }
    bool any_accepted = false;
    std::size_t part_start = b + 1;
    std::size_t from = 0;
    // Judges the dot-separated parts one by one. In "[ROOT.Foo]" at offset 0, "ROOT" starts at 1
    // and is accepted; the start then moves by 4 + 1 to 6, where "Foo" is reported.
    for (;;) {
      const auto dot = c.find('.', from);
      const std::string_view part = c.substr(from, dot == std::string_view::npos ? dot : dot - from);
      if (part_accepted(part)) {
        any_accepted = true;
      } else {
        add(DiagnosticCode::invalid_loc_scope, FindingSeverity::Information,
            fmt::format("Unrecognized '{}' scope or command in square brackets. If you intended literal text, note "
                        "that HOI4 does not support backslash-escaping \xE2\x80\x94 use a different approach (e.g., "
                        "concatenation or rewriting).",
                        part),
            part_start, part.size());
      }
      if (dot == std::string_view::npos) break;
      part_start += part.size() + 1;
      from = dot + 1;
    }
    // Comes on top of the findings for the single parts: "[Foo.Bar]" with both unknown gives two
    // of those and this one, while a single accepted part suppresses it.
    if (!any_accepted) {
      add(DiagnosticCode::unescaped_bracket, FindingSeverity::Hint,
          "Entirely unrecognized bracket content. Backslash-escaping is not valid in HOI4; remove the brackets or "
          "rewrite the text.",
          b, c.size() + 2);
    }
  }

  // Tracks one open colour, not a stack: a new code replaces the previous one and one reset closes
  // it. "§Ya§Rb§!" is balanced, and "§Ya§Rb" reports only "R" as unclosed.
  void check_colours() {
    bool has_open = false;
    Match open{0, {}};
    for (const auto& m : colour_matches(text_)) {
      if (m.group == "!") {
        if (!has_open) {
          add(DiagnosticCode::dangling_color_reset, FindingSeverity::Information,
              "Dangling color reset symbol '\xC2\xA7!' without an opening color code.", m.start, 3);
        }
        has_open = false;
        continue;
      }
      if (!colour_codes_.contains(m.group)) {
        add(DiagnosticCode::unknown_color_code, FindingSeverity::Warning,
            fmt::format("Unknown color code '\xC2\xA7{}'. This will cause a 'Could not find coloring for character' "
                        "error in-game.",
                        m.group),
            m.start, 3);
      }
      // An unknown code opens a colour too, so its reset is not also reported as dangling.
      open = m;
      has_open = true;
    }
    if (has_open) {
      add(DiagnosticCode::unclosed_color_code, FindingSeverity::Information,
          fmt::format("Unclosed color code '\xC2\xA7{}'. Expected a matching '\xC2\xA7!' reset.", open.group),
          open.start, 3);
    }
  }

  const LocEntry& entry_;
  std::string_view text_;
  LocNameLookup event_targets_;
  LocNameLookup scripted_localisations_;
  const LocNameSet& colour_codes_;
  const LocNameSet& country_tags_;
  std::vector<Finding> findings_;
};

}  // namespace

// The checker is a temporary that ends with this call, so the references and lookups it keeps stay
// valid throughout its life.
std::vector<Finding> validate_loc_text(const LocEntry& entry, LocNameLookup event_targets,
                                       LocNameLookup scripted_localisations, const LocNameSet& colour_codes,
                                       const LocNameSet& country_tags) {
  return Checker(entry, event_targets, scripted_localisations, colour_codes, country_tags).run();
}

}  // namespace qmk
