/*
 * Checks the byte search for a name from two sides. A table of short byte strings pins which
 * spelling the search returns for a rename category, and when it returns nothing. Then real game
 * files are parsed, the parser-based colour rule says which codes each file defines, and the byte
 * search has to find those same codes, so the parse serves as the yardstick. The two tests share
 * no state, and the second is skipped where the game's interface folder is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/rename/name_in_bytes.h"
#include "features/rename/reference_rules.h"
#include "parser/parser.h"
#include "scanner/file_walk.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

// Where the bytes of a file that is not UTF-8 hold a name as the family's
// walk reads it, and the spelling they hold it in; "" where they do not.
TEST(RenameNameInBytesTest, HoldsTheNameOnlyWhereTheWalkCouldReadIt) {
  struct Case {
    const char* what;
    // Built from a literal, so a zero byte inside it would end the string early.
    std::string bytes;
    const char* name;
    RenameCategory category;
    bool localisation;
    // The spelling as it stands in the bytes, which can differ from `name`: looking for mine.2 in
    // "id = MINE.02" gives "MINE.02", and global.my_v gives only "my_v". Empty means no hit.
    std::string held;
  };
  const auto effects = RenameCategory::ScriptedEffects;
  const auto events = RenameCategory::Events;
  const auto colours = RenameCategory::TextColors;
  const auto variables = RenameCategory::Variables;
  // Each entry holds at least one byte sequence that is not valid UTF-8. A \x escape takes in
  // every hex digit that follows it, so a new entry must not put 0-9 or a-f (either case) straight
  // after one; "\xA7Q" works because Q is no hex digit.
  const std::vector<Case> cases = {
      {"a whole name", "a = { my_eff = yes } \xFF\n", "my_eff", effects, false, "my_eff"},
      {"a longer word", "a = { my_eff_extra = yes } \xFF\n", "my_eff", effects, false, ""},
      {"a word ending in it", "a = { x_my_eff = yes } \xFF\n", "my_eff", effects, false, ""},
      {"after a longer word", "my_eff_extra = yes\nmy_eff = yes \xFF\n", "my_eff", effects, false, "my_eff"},
      {"between other bytes", "\"my_eff\"\xFF", "my_eff", effects, false, "my_eff"},
      {"before a byte above ASCII", "my_eff\xE9 = yes\n", "my_eff", effects, false, "my_eff"},
      {"in a localisation text", " k:0 \"[?my_eff]\xFF\"\n", "my_eff", effects, true, "my_eff"},
      {"a variable's own part", "set_variable = { global.my_v = 1 } \xFF", "global.my_v", variables, false, "my_v"},
      {"a variable behind a scope", " k:0 \"[?ROOT.my_v] \xFF\"\n", "my_v", variables, true, "my_v"},
      {"a longer variable", " k:0 \"[?my_v_total] \xFF\"\n", "my_v", variables, true, ""},
      {"an event id as written", "id = mine.2 \xFF\n", "mine.2", events, false, "mine.2"},
      {"an event id in another spelling", "id = MINE.02 \xFF\n", "mine.2", events, false, "MINE.02"},
      {"a signed suffix", "id = Mine.+2 \xFF\n", "mine.2", events, false, "Mine.+2"},
      {"a namespace inside a word", "determine.that \xFF\n", "mine.2", events, false, ""},
      {"a namespace ending a word", "id = xmine.2 \xFF\n", "mine.2", events, false, ""},
      {"another number", "id = mine.20 \xFF\n", "mine.2", events, false, ""},
      {"a suffix running on", "id = mine.2a \xFF\n", "mine.2", events, false, ""},
      {"a key behind the id", " mine.2.t:0 \"\xFF\"\n", "mine.2", events, true, "mine.2"},
      {"an id without a number", "id = MINE.Start \xFF\n", "mine.start", events, false, "MINE.Start"},
      {"a longer id without a number", "id = mine.started \xFF\n", "mine.start", events, false, ""},
      {"a colour code behind a one-byte sign", " k:0 \"\xA7Qtext\xA7!\"\n", "Q", colours, true, "Q"},
      {"a colour code behind a UTF-8 sign", " k:0 \"\xC2\xA7Qtext \xFF\"\n", "Q", colours, true, "Q"},
      {"a lone letter in a text", " k:0 \"Q is a letter \xFF\"\n", "Q", colours, true, ""},
      {"another letter case", " k:0 \"\xA7qtext\"\n", "Q", colours, true, ""},
      {"a key in a localisation file", "textcolors = { Q = { 1 2 3 } } \xFF\n", "Q", colours, true, ""},
      {"a colour's definition", "textcolors = {\n\tQ = { 1 2 3 } \xFF\n}\n", "Q", colours, false, "Q"},
      {"a quoted definition", "textcolors = { \"Q\" = { 1 2 3 } } \xFF\n", "Q", colours, false, "Q"},
      {"after other definitions", "textcolors = { R = { 1 2 3 } # \xFF\n Q={ 4 5 6 } }\n", "Q", colours, false,
       "Q"},
      {"a value in the block", "textcolors = { R = { 1 2 Q } } \xFF\n", "Q", colours, false, ""},
      {"a key deeper down", "textcolors = { R = { Q = 1 } } \xFF\n", "Q", colours, false, ""},
      {"a key in a comment", "textcolors = { # Q = 1\n R = { } } \xFF\n", "Q", colours, false, ""},
      {"a key of another block", "x = { Q = 1 } textcolors = { R = { } } \xFF\n", "Q", colours, false, ""},
      {"a key after the block", "textcolors = { R = { } } Q = 1 \xFF\n", "Q", colours, false, ""},
      {"a longer key", "textcolors = { QR = { 1 2 3 } } \xFF\n", "Q", colours, false, ""},
  };
  for (const Case& c : cases) {
    // All cases fail at the same line below, so the trace is what tells them apart.
    SCOPED_TRACE(c.what);
    // A missing result is folded into "", so the table cannot tell it from a returned empty
    // string.
    EXPECT_EQ(name_in_bytes(c.bytes, c.name, c.category, c.localisation).value_or(""), c.held);
  }
}

// Every colour code the game defines in its interface files (a key of a
// "textcolors" block, as the colour rename reads it) is held by the bytes of
// its file, were they not UTF-8.
TEST(RenameNameInBytesTest, TheGamesColourDefinitionsAreHeld) {
  const std::filesystem::path game = std::filesystem::path(QMK_REFERENCE_DIR) / "game";
  if (!std::filesystem::exists(game / "interface")) GTEST_SKIP() << "no game files";
  constexpr std::string_view kGfx[] = {"gfx"};
  std::size_t files = 0;
  std::size_t defined = 0;
  std::size_t held = 0;
  for (const auto& path : collect_files(game, kGfx, {}, false)) {
    const auto text = read_disk_text(path);
    // A plain substring test spares parsing files that never mention the block. It does not prove
    // that a code is defined, so `files` may count a file that adds nothing to `defined`.
    if (!text || text->find("textcolors") == std::string::npos) continue;
    ++files;
    const ParsedFile parse = parse_script(*text);
    // Covers the 94 printable ASCII characters from 0x21 to 0x7E, without the space. The loop
    // stops at 0x7F, which still fits a signed char.
    for (char c = '!'; c <= '~'; ++c) {
      // The count comes first; with braces this would be a two-character string.
      const std::string code(1, c);
      // Fresh for each code, so that emptiness speaks of this code alone.
      std::vector<NameSite> sites;
      visit_color_code_definitions(parse, {}, code, sites);
      if (sites.empty()) continue;
      // Counted once per file and code, however many sites there are; a code defined in two files
      // counts twice.
      ++defined;
      // The last argument must be false: the table above expects no hit for a textcolors key when
      // the file is taken as localisation.
      if (name_in_bytes(*text, code, RenameCategory::TextColors, false)) ++held;
      else ADD_FAILURE() << path.generic_string() << " defines " << code;
    }
  }
  std::cout << "interface files with colours " << files << ", codes defined per file " << defined << ", held " << held
            << "\n";
  // Without this the test would pass when no definition was found at all, since the loop reports
  // only codes it has seen defined.
  EXPECT_GT(defined, 0u);
}

}  // namespace
}  // namespace qmk
