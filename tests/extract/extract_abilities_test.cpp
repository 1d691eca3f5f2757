/*
 * Checks how ability definitions in script text become LeaderAbilityRecord entries keyed by name.
 * Table rows run through `extract`; `names` then shows which keys became records, and `fields_of`
 * reduces one record to a Fields value that can be compared and printed in a single expectation.
 * The remaining tests cover where a record says it came from, what a second definition of the same
 * name does, and the built-in entries, which are added to an output only while it is empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "extract/abilities.h"
#include "extract/extract_snippet.h"

namespace qmk {
namespace {

using Out = ExtractorOutput<LeaderAbilityRecord>;

Out extract(std::string_view source) { return testing::extract_snippet<Out>(source, extract_abilities); }

// Sorting makes the result independent of the order in which the output is iterated. The callback
// also checks, for each entry, that the map key equals the name stored in the record.
std::vector<std::string> names(const Out& out) {
  return testing::sorted_rows(out, [](const auto& e) {
    EXPECT_EQ(e.first, e.second.name);
    return e.first;
  });
}

// The parsed fields of one ability, flags as "aoua" letters (allowed,
// one_time_effect, unit_modifiers, ai_will_do) or "-".
struct Fields {
  std::optional<std::string> name_key, desc_key, icon, type, sound_effect;
  std::optional<double> cost;
  std::optional<std::int32_t> duration, cooldown;
  std::optional<bool> cancelable;
  // Each position belongs to one flag, so the two 'a' letters are told apart by place: "a---" is
  // allowed and "---a" is ai_will_do. `fields_of` writes by index and relies on there being four
  // characters.
  std::string flags = "----";
  friend bool operator==(const Fields&, const Fields&) = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Fields. Unset optionals are left out of the failure text, while the flags are printed even
// when none is set.
void PrintTo(const Fields& f, std::ostream* os) {
  auto opt = [&](const char* n, const auto& v) {
    if (v) *os << n << "=" << *v << " ";
  };
  opt("name", f.name_key), opt("desc", f.desc_key), opt("icon", f.icon), opt("type", f.type);
  opt("sound", f.sound_effect), opt("cost", f.cost), opt("duration", f.duration), opt("cooldown", f.cooldown);
  opt("cancelable", f.cancelable);
  *os << f.flags;
}

Fields fields_of(const LeaderAbilityRecord& r) {
  // The initialisers are positional and must follow the declaration order in Fields. The first
  // five share one type, so swapping two of them would still compile and only show up as wrong
  // values.
  Fields f{r.name_key, r.desc_key, r.icon, r.type, r.sound_effect, r.cost, r.duration, r.cooldown, r.cancelable, "----"};
  if (r.has_allowed) f.flags[0] = 'a';
  if (r.has_one_time_effect) f.flags[1] = 'o';
  if (r.has_unit_modifiers) f.flags[2] = 'u';
  if (r.has_ai_will_do) f.flags[3] = 'a';
  return f;
}

TEST(ExtractAbilities, FieldReadings) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::string_view body;
    Fields expected;
  };
  // Numbers for duration and cooldown are cut toward zero and clamped: 24.7 reads as 24, and 1e12
  // becomes 2147483647. Designated initialisers leave every field not named at its unset default,
  // so each row also proves that nothing else was read.
  const Case cases[] = {
      {"cost = 5 duration = 24.7 cooldown = 48 cancelable = no allowed = { }",
       {.cost = 5, .duration = 24, .cooldown = 48, .cancelable = false, .flags = "a---"}},
      {"NAME = foo TYPE = army_leader Desc = \"d\" ICON = GFX_x sound_effect = s",
       {.name_key = "foo", .desc_key = "d", .icon = "GFX_x", .type = "army_leader", .sound_effect = "s"}},
      {"one_time_effect = { } UNIT_MODIFIERS = yes ai_will_do = { factor = 1 }", {.flags = "-oua"}},
      // integers saturate; quoted or fractional words do not read
      {"duration = 1e12 cooldown = -1e12", {.duration = kMax, .cooldown = kMin}},
      {"duration = \"24\" cooldown = 2.5x", {}},
      // floats: numbers and unquoted words, nothing else
      {"cost = inf", {.cost = std::numeric_limits<double>::infinity()}},
      {"cost = \"5\"", {}},
      {"cost = yes", {}},
      // a value not accepted keeps what an earlier item set
      {"cost = 5 cost = { }", {.cost = 5}},
      {"name = a name = 123", {.name_key = "a"}},
      {"duration = 3 duration = x", {.duration = 3}},
      // cancelable: exactly "yes" when unquoted; any other kind clears it
      {"cancelable = yes", {.cancelable = true}},
      {"cancelable = yes cancelable = { }", {}},
      {"cancelable = yes cancelable = \"yes\"", {}},
      {"cancelable = no cancelable = maybe", {.cancelable = false}},
      {"cancelable = YES", {.cancelable = false}},
      {"name = 123", {}},
      // blocks inside the definition are not searched
      {"x = { cost = 5 allowed = { } }", {}},
  };
  for (const Case& c : cases) {
    const std::string source = "ability = { a = { " + std::string(c.body) + " } }";
    const Out out = extract(source);
    // This must be an ASSERT, because `out.at("a")` below needs the entry to exist.
    ASSERT_EQ(names(out), std::vector<std::string>{"a"}) << source;
    EXPECT_EQ(fields_of(out.at("a")), c.expected) << source;
  }
}

TEST(ExtractAbilities, WhereDefinitionsAreFound) {
  struct Case {
    std::string_view source;
    std::vector<std::string> expected;
  };
  // The search goes down through plain nested blocks but not into a tagged one: `foo = tag { ...
  // }` yields nothing, whereas in `x = { tag { ... } }` the word stands alone and the block after
  // it is searched. It stops at a definition, so `g` inside `f` is not found.
  const Case cases[] = {
      {"ABILITY = { x = { } X = { } }", {"X", "x"}},
      {"ability = { b = yes loose }", {"b"}},
      {"ability = { a = { } } ability = { b = { } }", {"a", "b"}},
      {"foo = { bar = { ability = { a = { } } } }", {"a"}},
      {"{ ability = { a = { } } }", {"a"}},
      {"x = { tag { ability = { a = { } } } }", {"a"}},
      {"foo = tag { ability = { a = { } } }", {}},
      {"ability = rgb { a = { } }", {}},
      {"ability = a", {}},
      {"ability = { f = { ability = { g = { } } } }", {"f"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(extract(c.source)), c.expected) << c.source;
}

TEST(ExtractAbilities, RecordPlaceAndReplacement) {
  const Out out = extract("ability = {\n  a = { cost = 1 }\n  a = { }\n}");
  ASSERT_EQ(out.size(), 1u);
  const LeaderAbilityRecord& a = out.at("a");
  EXPECT_EQ(a.range, (LineColRange{2, 2, 2, 3}));
  EXPECT_FALSE(a.cost);
  EXPECT_EQ(a.file, "common/x/f.txt");

  // One output is passed through two files, so the record of the file extracted last is the one
  // that stays.
  Out shared;
  for (std::string_view path : {"one.txt", "two.txt"}) {
    const ParsedFile file = parse_script("ability = { a = { } }");
    extract_abilities(items_of(file.items), file.text_view(), path, shared);
  }
  EXPECT_EQ(shared.at("a").file, "two.txt");
}

TEST(ExtractAbilities, BuiltinsOnlyWhenNothingWasFound) {
  Out empty;
  add_builtin_abilities_if_empty(empty);
  ASSERT_EQ(empty.size(), BUILTIN_ABILITIES.size());
  for (std::string_view name : BUILTIN_ABILITIES) {
    const LeaderAbilityRecord& r = empty.at(std::string(name));
    EXPECT_EQ(r.name, name);
    EXPECT_EQ(r.type, std::optional<std::string>("army_leader"));
    EXPECT_TRUE(r.file.empty());
    EXPECT_EQ(r.range, LineColRange{});
    EXPECT_EQ(fields_of(r), (Fields{.type = "army_leader"}));
  }
  EXPECT_TRUE(empty.contains("extra_suplies"));

  // A single record from a script is enough to keep the built-in names out.
  Out found = extract("ability = { mine = { } }");
  add_builtin_abilities_if_empty(found);
  EXPECT_EQ(names(found), std::vector<std::string>{"mine"});
}

}  // namespace
}  // namespace qmk
