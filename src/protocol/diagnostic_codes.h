/*
 * Expands one macro list of rows twice, first into the enumerators of DiagnosticCode and then into
 * the entries of kDiagnosticCatalogue, so a code's numeric value is also its index in the table.
 * Look-ups go from the enumerator through code_info to the entry, with no search. On top of that,
 * FixedSeverityCode and SiteSeverityCode sort the codes at compile time by whether their entry
 * holds a severity, and CodedSeverity accepts either kind and stores a plain pair of code and
 * severity for use at run time. Editing a row's severity can therefore stop the places that use
 * its code from compiling.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/protocol_types.h"

namespace qmk {

// The catalogue of diagnostic codes: the one place that names each code and,
// where every site agrees, its severity. Producers take both from here, so a
// wrong code or severity in the catalogue shows up in what is sent.
//
// X(code, meaning, severity, tag, producer); the code text is the name.
// clang-format off
#define QMK_DIAGNOSTIC_CODES(X) \
  /* Syntax and file encoding. */ \
  X(QMK001, "script syntax error without a QMK6000 to QMK6004 prefix", Error, None, "validation pipeline (parse errors)") \
  X(QMK6000, "block left open at the end of the file", Information, None, "validation pipeline (parse errors)") \
  X(QMK6001, "closing brace without an opening one; in AI-area files, unknown continent", PerSite, None, "validation pipeline (parse errors); AI-area rule") \
  X(QMK6002, "section sign outside a quoted value; in AI-area files, unknown strategic region", Warning, None, "validation pipeline (parse errors); AI-area rule") \
  X(QMK6003, "two assignments on one line", Error, None, "validation pipeline (parse errors)") \
  X(QMK6004, "number that starts with a dot", Error, None, "validation pipeline (parse errors)") \
  X(QMK6005, "localisation file without exactly one UTF-8 byte-order mark on disk", Error, None, "localisation checks") \
  /* References. */ \
  X(QMK002, "unknown reference: ability, country tag, ideology, province, sound effect, trait, sprite", Warning, None, "ability, country-tag, ideology, province, sound, trait and sprite reference rules") \
  X(QMK004, "trigger or effect not valid in the current scope", Warning, None, "scope rule") \
  X(QMK005, "localisation key without a definition", Hint, None, "localisation-key rule") \
  /* Characters, buildings, map. */ \
  X(QMK1002, "building level above its maximum", Error, None, "building rule") \
  X(QMK1004, "character skill above its maximum", Error, None, "character rule") \
  X(QMK1006, "character skill above the bonus cap", Warning, None, "character rule") \
  X(QMK1007, "negative character skill", Warning, None, "character rule") \
  X(QMK2001, "victory-point province not among the state's provinces", Hint, None, "victory-point rule") \
  /* Events, abilities, achievements, division templates, aces. */ \
  X(QMK3001, "achievement localisation key missing", Warning, None, "achievement rule") \
  X(QMK3002, "ability localisation key missing", Warning, None, "ability rule") \
  X(QMK3003, "required ability field missing", PerSite, None, "ability rule") \
  X(QMK3004, "ability without ai_will_do", Information, None, "ability rule") \
  X(QMK3005, "unknown unit type", Warning, None, "division-template rule") \
  X(QMK3006, "unknown division template", Warning, None, "division-template rule") \
  X(QMK3007, "unit type written in another casing than its definition", Hint, None, "division-template rule") \
  X(QMK3008, "event namespace missing, not loaded or declared later", Error, None, "event rules") \
  X(QMK3009, "event id with a suffix that is not an integer", Warning, None, "event rules") \
  X(QMK3010, "numeric event id of 100000 or more", Warning, None, "event rules") \
  X(QMK3011, "event id defined twice in one file", Error, None, "event rules") \
  X(QMK3012, "event namespace declared in another file too", Information, None, "event namespace rule") \
  X(QMK3013, "event option without a name", Warning, None, "event rules") \
  X(QMK3016, "event without title and description", Warning, None, "event rules") \
  X(QMK3017, "event options without ai_chance", Information, None, "event rules") \
  X(QMK3018, "event title key not localised", Warning, None, "event rules") \
  X(QMK3019, "event description key not localised", Warning, None, "event rules") \
  X(QMK3020, "event picture sprite not found; unknown ace modifier tag", Warning, None, "event rules; ace rule") \
  X(QMK3021, "event file in a subfolder of events/", Error, None, "validation pipeline") \
  X(QMK3022, "event reference without a definition", Warning, None, "event rules") \
  /* Sprites, ideas, country tags. */ \
  X(QMK4001, "unknown portrait sprite", Warning, None, "portrait rule") \
  X(QMK4002, "unknown country metadata sprite", Warning, None, "sprite reference rule") \
  X(QMK4003, "idea without picture and without a default sprite", Warning, None, "idea rule") \
  X(QMK4004, "idea reference in another casing than its definition", Hint, None, "idea rule") \
  X(QMK4005, "reserved country tag", Warning, None, "country tag rule") \
  /* Buildings, resources, terrain, decisions, focus filters. */ \
  X(QMK5001, "unknown state category; no dynamic country tags", Warning, None, "state-category rule; country tag rule") \
  X(QMK5002, "unknown resource; too few dynamic country tags", PerSite, None, "resource rule; country tag rule") \
  X(QMK5003, "unknown building", Warning, None, "building rule") \
  X(QMK5004, "unknown naval terrain", Warning, None, "terrain rule") \
  X(QMK5005, "unknown terrain", Warning, None, "terrain rule; province definitions validator") \
  X(QMK5006, "decision category not declared", Error, None, "decision rules") \
  X(QMK5007, "category-only key inside a decision", Error, None, "decision rules") \
  X(QMK5008, "decision without any effect", Warning, None, "decision rules") \
  X(QMK5009, "decision with both cost and custom_cost_trigger", Warning, None, "decision rules") \
  X(QMK5010, "unknown focus search filter", Warning, None, "focus-filter rule") \
  /* Variables. */ \
  X(QMK9001, "variable or array read, changed or used as an array without a reachable definition", Warning, None, "variables rule") \
  /* Named codes. */ \
  X(styling_eof_newline, "the file does not end with a line break", Information, None, "styling checks") \
  X(styling_trailing, "trailing spaces or tabs on a line", Information, None, "styling checks") \
  X(styling_indent, "indentation not made of the expected tabs", Information, None, "styling checks") \
  X(styling_assignment_space, "not exactly one space each side of an assignment", Information, None, "styling checks") \
  X(styling_brace_space, "spacing inside or around the braces of a single-line block", Information, None, "styling checks") \
  X(styling_path_separator, "texture path with doubled or backward slashes", Information, None, "texture path rule") \
  X(styling_brace_newline, "opening brace on its own line", PerSite, None, "none (named by the quick fixes only)") \
  X(duplicate_key, "the same key twice in one block", Warning, None, "rule engine") \
  X(duplicate_loc_key, "localisation key defined more than once", Warning, None, "localisation checks") \
  X(unnecessary_version, "localisation entry with a version number", Hint, Unnecessary, "localisation parser (version hint)") \
  X(unescaped_quote, "double quote inside a localisation value without a backslash", PerSite, None, "localisation parser") \
  X(unknown_language, "localisation language header naming an unsupported language", PerSite, None, "localisation parser") \
  X(missing_language_header, "localisation file without a language header", PerSite, None, "localisation parser") \
  X(unclosed_color_code, "colour code of a localisation value left open", PerSite, None, "localisation text checks") \
  X(unknown_color_code, "colour code of a localisation value that is not defined", PerSite, None, "localisation text checks") \
  X(dangling_color_reset, "colour reset of a localisation value without an open colour", PerSite, None, "localisation text checks") \
  X(invalid_var_format, "malformed variable of a localisation value", PerSite, None, "localisation text checks") \
  X(unknown_loc_formatter, "unknown formatter of a localisation value", PerSite, None, "localisation text checks") \
  X(invalid_loc_scope, "bracket command of a localisation value with an invalid scope", PerSite, None, "localisation text checks") \
  X(escaped_bracket, "backslash before a square bracket of a localisation value", PerSite, None, "localisation text checks") \
  X(unescaped_bracket, "square brackets of a localisation value with unrecognised content", PerSite, None, "localisation text checks")
// clang-format on

// One enumerator per code, named as the code is written.
enum class DiagnosticCode : std::uint8_t {
// Keeps the first column of each row and drops the other four. The comma after the last enumerator
// is legal in an enum, so the list needs no special last row.
#define QMK_CODE_ENUMERATOR(code, meaning, severity, tag, producer) code,
  // Values count up from 0 in row order: QMK001 is 0, QMK6000 is 1 and QMK6003 is 4. Inserting or
  // moving a row renumbers those after it, so the number must not be stored or sent as a lasting
  // identifier; the text from code_text stays the same. The one-byte underlying type leaves room
  // for 256 rows.
  QMK_DIAGNOSTIC_CODES(QMK_CODE_ENUMERATOR)
#undef QMK_CODE_ENUMERATOR
};

// One code of the catalogue.
struct DiagnosticCodeInfo {
  // Made by the # operator from the row's first column, so the text matches the enumerator's
  // spelling letter for letter, and renaming the enumerator also changes the text. Like the other
  // views here it points at a string literal, which lives as long as the program.
  std::string_view code;
  // Some codes serve more than one check, and then the meanings are joined with a semicolon, as in
  // "unknown resource; too few dynamic country tags" for QMK5002. Such a code alone does not tell
  // which check reported it.
  std::string_view meaning;
  // Set when every site gives the same severity.
  std::optional<DiagnosticSeverity> severity;
  // Empty for a row that says None; it is set independently of the severity.
  std::optional<DiagnosticTag> tag;
  // Free text for readers; nothing in the types below checks it against the code that uses the
  // entry.
  std::string_view producer;
};

namespace diagnostic_codes_detail {
// The names in this namespace are the words written in the severity and tag columns. The entry
// macro puts the namespace in front of each word, so a new word in a row needs a constant here
// before the table compiles. They are optionals so that a fixed severity and PerSite can fill the
// same field.
inline constexpr std::optional<DiagnosticSeverity> Error = DiagnosticSeverity::Error;
inline constexpr std::optional<DiagnosticSeverity> Warning = DiagnosticSeverity::Warning;
inline constexpr std::optional<DiagnosticSeverity> Information = DiagnosticSeverity::Information;
inline constexpr std::optional<DiagnosticSeverity> Hint = DiagnosticSeverity::Hint;
// The empty value is what the two wrapper types below test for: a row with PerSite is refused by
// FixedSeverityCode and accepted by SiteSeverityCode.
inline constexpr std::optional<DiagnosticSeverity> PerSite = std::nullopt;
inline constexpr std::optional<DiagnosticTag> None = std::nullopt;
// Used by the unnecessary_version row, which pairs it with the Hint severity.
inline constexpr std::optional<DiagnosticTag> Unnecessary = DiagnosticTag::Unnecessary;
}  // namespace diagnostic_codes_detail

// Every code the system produces or names, grouped by area, in enumerator order.
inline constexpr auto kDiagnosticCatalogue = std::to_array<DiagnosticCodeInfo>({
#define QMK_CODE_ENTRY(code, meaning, severity, tag, producer)                                    \
  DiagnosticCodeInfo{#code, meaning, diagnostic_codes_detail::severity, diagnostic_codes_detail::tag, \
                     producer},
    QMK_DIAGNOSTIC_CODES(QMK_CODE_ENTRY)
#undef QMK_CODE_ENTRY
});

// Indexes the table directly, without a range check: QMK6003 has the value 4 and gives the fifth
// entry. This holds because enum and table expand the same list, so `code` must be one of the
// enumerators and not a number cast from elsewhere. The reference is to a constant with static
// storage, so callers may keep it.
constexpr const DiagnosticCodeInfo& code_info(DiagnosticCode code) {
  return kDiagnosticCatalogue[static_cast<std::size_t>(code)];
}

constexpr std::string_view code_text(DiagnosticCode code) { return code_info(code).code; }

// A code whose catalogue entry fixes the severity; a code without one fails
// to compile here, so its site must give the severity.
struct FixedSeverityCode {
  // Tested against the catalogue in the constructor only, so severity() relies on this member
  // keeping the value it was built with.
  DiagnosticCode code;
  // Not explicit, so a function that takes a FixedSeverityCode can be called with a bare
  // DiagnosticCode. Being consteval, it needs a code known at compile time; a code picked at run
  // time has to come from an object already built, such as a CodedSeverity row.
  consteval FixedSeverityCode(DiagnosticCode c) : code(c) {
    // The throw never runs in the program: reaching it during constant evaluation makes the
    // expression invalid, which is the compile error. QMK6003 passes because its entry holds
    // Error, while QMK3003 is PerSite and stops the build here.
    if (!code_info(c).severity) throw "this code has no fixed severity: give it at the site";
  }
  // The dereference needs no test because the constructor let through only codes whose entry has a
  // severity. Unlike the constructor this is constexpr, so it can also be called at run time on a
  // wrapper passed as a parameter.
  constexpr DiagnosticSeverity severity() const { return *code_info(code).severity; }
};

// A code whose severity each site gives; a code with a fixed one fails to
// compile here, so the site cannot contradict the catalogue.
struct SiteSeverityCode {
  DiagnosticCode code;
  // Works like the constructor of FixedSeverityCode with the test reversed, so each catalogue code
  // fits exactly one of the two wrappers. There is no severity() here, since the entry has none to
  // return.
  consteval SiteSeverityCode(DiagnosticCode c) : code(c) {
    // QMK6001 passes because its row says PerSite. QMK6002 is refused even if the site would give
    // the same Warning that its row holds.
    if (code_info(c).severity) throw "this code has a fixed severity: take it from the catalogue";
  }
};

// A code with the severity it is sent with, checked against the catalogue
// when made; for tables whose rows pick the code at run time.
struct CodedSeverity {
  // Held as a plain code rather than a wrapper, so both kinds of code can sit in one table.
  DiagnosticCode code;
  DiagnosticSeverity severity;
  // For a code with a fixed severity, the value is copied from the catalogue: QMK6002 gives
  // Warning. If its row is changed to PerSite, uses of this constructor stop compiling and must
  // move to the one with two arguments.
  constexpr CodedSeverity(FixedSeverityCode c) : code(c.code), severity(c.severity()) {}
  // For a PerSite code, so two rows may hold the same code with different severities. Only the
  // code is checked; `s` is stored as given and may be known only at run time.
  constexpr CodedSeverity(SiteSeverityCode c, DiagnosticSeverity s) : code(c.code), severity(s) {}
};

}  // namespace qmk
