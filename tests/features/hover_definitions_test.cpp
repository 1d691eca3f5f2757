/*
 * Checks the Markdown that hovering over a script position gives. A fixture fills an index with
 * records of many kinds, then a helper parses a short script, asks for the hover at one position
 * and returns its text. That text begins with the scope stack, and the sections for whatever was
 * found follow, set apart by horizontal rules; a large table compares those sections byte for
 * byte. Further tests cover positions outside any item, the place of the parameter section, file
 * links on awkward paths, and the folder search that finds a sprite's texture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "data/game_lookups.h"
#include "features/hover/script_hover.h"
#include "parser/parser.h"
#include "support/index_fixture.h"
#include "support/markdown_links.h"
#include "support/temp_tree.h"
#include "features/hover/texture_search.h"
#include "utils/uri.h"

namespace qmk {
namespace {

using test::IndexFixture;

const std::string kStack = "### \xF0\x9F\x94\x8D Scope Stack\nGlobal";
// The blank line behind the dashes matters: the "Defined in" footer inside a section also follows
// dashes, but with a single line break, so a search for this string does not stop there.
const std::string kRule = "\n\n---\n\n";

// The link of a file that does not exist: the path as given on both sides.
std::string link(const std::string& path) { return "[" + path + "](file://" + path + ")"; }

// A fixture index with one definition of each kind the script hover shows.
class HoverDefinitions : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. The records are chosen in pairs, one with its fields set
  // and one bare, so that the table can show both the full section and what is left out.
  void SetUp() override {
    // The record's text is set through the callback, which add runs on the new entry; the captured
    // text pointer belongs to a string literal.
    auto loc = [&](const char* key, const char* text) {
      fx.add(IndexKind::LocalisationKey, key, "/g/localisation/l.yml", {}, [&](LocEntry& e) { e.text = text; });
    };
    // Achievement texts are found under the id plus _NAME and _DESC. Neither ach_DESC nor rib_NAME
    // gets an entry, so those rows expect the "Missing" wording with the key in it.
    loc("ach_NAME", "Great Deed");
    // The key equals the id of a technology, so hovering over tech_a gives two sections, the
    // technology and then the localisation.
    loc("tech_a", "Tech A");
    loc("STATE_42", "Berlin");
    // Holds a backslash followed by n, not a line break, and colour codes. The region heading is
    // expected to show all of it unchanged, whereas a state's name goes through the text renderer.
    loc("REGION_5", "\\nNorth \xC2\xA7Ysea\xC2\xA7!");
    // The same name is added below as a scripted trigger. The table expects just the localisation
    // section for it, so the key wins over the trigger.
    loc("MY_KEY", "Hello $X$");
    loc("CHAR_NAME", "Max");
    loc("ABILITY_NAME", "Charge");
    loc("MODIFIER_MAX_ORG", "Organisation");

    fx.add(IndexKind::Achievement, "ach", "/g/common/achievements/a.txt");
    // Being a ribbon changes the heading and its symbol; the lookup of name and description stays
    // the same.
    fx.add(IndexKind::Achievement, "rib", "/g/common/achievements/a.txt", {},
           [](AchievementRecord& r) { r.is_ribbon = 1; });
    // Sets each field that the technology section prints, and every one becomes a line of its own.
    // The row for tech_bare shows the other end: heading and footer with no field lines.
    fx.add(IndexKind::Technology, "tech_a", "/g/common/technologies/t.txt", {}, [](TechnologyRecord& r) {
      r.start_year = 1936;
      r.research_cost = 1.5;
      r.categories = {"infantry_weapons", "artillery"};
      r.folder = "land_folder";
      r.path = {"tech_b"};
      r.dependencies = {"tech_c"};
      r.xor_ = {"tech_d"};
      r.enable_subunits = {"infantry"};
      r.enable_equipments = {"infantry_equipment_1", "infantry_equipment_2"};
    });
    fx.add(IndexKind::Technology, "tech_bare", "/g/common/technologies/t.txt");
    // The prerequisites come from these edges and not from the record. They are added as tech_z,
    // tech_y and expected as "tech_y, tech_z", so the hover must list them in sorted order.
    fx.index().technology_links.add_edge("tech_z", "tech_a");
    fx.index().technology_links.add_edge("tech_y", "tech_a");
    // Folders and categories share one index kind. The is_folder flag picks the heading, so
    // artillery, added without it, is shown as a category.
    fx.add(IndexKind::TechnologyCategory, "land_folder", "/g/common/technology_tags/t.txt", {},
           [](TechnologyTagRecord& r) {
             r.is_folder = 1;
             r.ledger = "army";
             r.doctrine = true;
           });
    fx.add(IndexKind::TechnologyCategory, "artillery", "/g/common/technology_tags/t.txt");
    fx.add(IndexKind::State, "42", "/g/history/states/42.txt", {}, [](StateRecord& r) { r.name = "STATE_42"; });
    // No text exists for STATE_10, so the heading falls back to the key itself and shows it
    // without the angle brackets of rendered text.
    fx.add(IndexKind::State, "10", "/g/history/states/10.txt", {}, [](StateRecord& r) { r.name = "STATE_10"; });
    // The false for coastal has to appear as "No" rather than drop the line, and the three colour
    // parts are joined as "10, 20, 30".
    fx.add(IndexKind::Province, "1234", "/g/map/definition.csv", {}, [](ProvinceRecord& r) {
      r.terrain = "plains";
      r.province_type = "land";
      r.coastal = false;
      r.continent = 1;
      r.red = 10;
      r.green = 20;
      r.blue = 30;
    });
    // The section prints the number of provinces, not their ids: three entries give 3. Region 6
    // below has none and still prints 0, while its unset weather leaves no line.
    fx.add(IndexKind::StrategicRegion, "5", "/g/map/strategicregions/5.txt", {}, [](StrategicRegionRecord& r) {
      r.name = "REGION_5";
      r.provinces = {1, 2, 3};
      r.weather = "cold";
    });
    fx.add(IndexKind::StrategicRegion, "6", "/g/map/strategicregions/6.txt", {},
           [](StrategicRegionRecord& r) { r.name = "REGION_6"; });
    fx.add(IndexKind::ScriptedTrigger, "MY_KEY", "/g/common/scripted_triggers/s.txt");
    fx.add(IndexKind::ScriptedTrigger, "my_trigger", "/g/common/scripted_triggers/s.txt");
    fx.add(IndexKind::ScriptedEffect, "my_effect", "/g/common/scripted_effects/s.txt");
    fx.add(IndexKind::ScriptedLocalisation, "my_sloc", "/g/common/scripted_localisation/s.txt");
    // The sub-ideologies keep the order given here, liberalism before conservatism. An ideology
    // without any still prints the label with nothing behind it.
    fx.add(IndexKind::Ideology, "democratic", "/g/common/ideologies/i.txt", {},
           [](IdeologyRecord& r) { r.sub_ideologies = {"liberalism", "conservatism"}; });
    fx.add(IndexKind::Ideology, "empty_ideology", "/g/common/ideologies/i.txt");
    fx.add(IndexKind::SubIdeology, "liberalism", "/g/common/ideologies/i.txt", {},
           [](SubIdeologyRecord& r) { r.parent = SharedStr("democratic"); });
    // The name brave is used again for a leader ability and a unit type. One hover then shows all
    // three, in the order trait, ability, unit type.
    fx.add(IndexKind::Trait, "brave", "/g/common/unit_leader/t.txt", {},
           [](TraitRecord& r) { r.label = "Unit Leader Trait"; });
    // The texture path leads to no real file, so the section names it as plain text. The character
    // and the portrait set below refer to this sprite as well.
    fx.add(IndexKind::Sprite, "GFX_x", "/g/interface/x.gfx", {},
           [](SpriteRecord& r) { r.texture_file = "gfx/x.dds"; });
    // The list of triggered events is printed from the record, including the event's own id. With
    // an empty list, as for ev.3, the word None takes its place.
    fx.add(IndexKind::Event, "ev.1", "/g/events/e.txt", {}, [](EventRecord& r) {
      r.event_type = "country_event";
      r.triggered_events = {"ev.1", "ev.2"};
    });
    fx.add(IndexKind::Event, "ev.3", "/g/events/e.txt", {}, [](EventRecord& r) { r.event_type = "news_event"; });
    // Callers are read from this graph: ev.0 has no event record here and still shows up under
    // "Called by".
    fx.index().event_calls.add_edge("ev.0", "ev.1");
    fx.add(IndexKind::Idea, "my_idea", "/g/common/ideas/i.txt", {},
           [](IdeaRecord& r) { r.category = "country"; });
    fx.add(IndexKind::Character, "GER_max", "/g/common/characters/c.txt", {}, [](CharacterRecord& r) {
      r.name_key = "CHAR_NAME";
      r.gender = "male";
      r.desc_key = "CHAR_DESC";
      // Given with civilian_large first but expected with army_small first, so the portraits are
      // printed sorted by slot. The roles, by contrast, keep their order.
      r.portraits = {{"civilian_large", "GFX_x"}, {"army_small", "gfx/leaders/m.dds"}};
      CharacterRole general;
      general.role = "corps_commander";
      general.traits = {"brave", "bold"};
      // Just the skills that are set get printed. The negative value shows that zero or less is
      // not taken as unset: the line reads "Skill: 3, Attack: 2, Coordination: -1".
      general.skill = 3;
      general.attack_skill = 2;
      general.coordination_skill = -1;
      CharacterRole leader;
      leader.role = "country_leader";
      leader.ideology = "liberalism";
      r.roles = {general, leader};
    });
    fx.add(IndexKind::Character, "bare_char", "/g/common/characters/c.txt");
    // Every field that the ability section prints is set, and a false cancelable must read "No".
    // The ability brave below sets nothing but a name key, and its section shrinks to the name
    // line.
    fx.add(IndexKind::LeaderAbility, "charge", "/g/common/abilities/a.txt", {}, [](LeaderAbilityRecord& r) {
      r.name_key = "ABILITY_NAME";
      r.desc_key = "ABILITY_DESC";
      r.cost = 10;
      r.duration = 24;
      r.cooldown = 168;
      r.type = "army_leader";
      r.cancelable = false;
      r.sound_effect = "sfx";
      r.icon = "GFX_ability";
      r.has_allowed = true;
      r.has_ai_will_do = true;
    });
    fx.add(IndexKind::LeaderAbility, "brave", "/g/common/abilities/a.txt", {},
           [](LeaderAbilityRecord& r) { r.name_key = "BRAVE_NAME"; });
    fx.add(IndexKind::Portrait, "portrait_set", "/g/portraits/p.txt", {}, [](PortraitRecord& r) {
      r.kind = PortraitKind::CountryTag;
      r.has_army = true;
      r.has_male = true;
      r.has_political = true;
      r.political_ideologies = {"democratic", "fascism"};
      // Twelve sprites exceed what the section lists: ten are printed, GFX_x to GFX_p9, and the
      // rest become "and 2 more". GFX_x is the one with a sprite record, so it alone gets an arrow
      // to its texture.
      for (int i = 0; i < 12; ++i) r.sprites.push_back(i == 0 ? "GFX_x" : "GFX_p" + std::to_string(i));
    });
    // The two flags turn into the words of the "Blocks" line, research and weight; blocks whose
    // flag is unset are not mentioned.
    fx.add(IndexKind::AiStrategyPlan, "plan", "/g/common/ai_strategy_plans/p.txt", {},
           [](AiStrategyPlanRecord& r) {
             r.has_research = true;
             r.has_weight = true;
           });
    fx.add(IndexKind::CustomModifier, "my_mod", "/g/common/modifiers/m.txt");
    // Links a modifier name to the localisation key of its label. The first key has a text and the
    // heading renders it; MODIFIER_UNLOC has none, so the heading shows the key.
    fx.add_modifier_mapping("max_organisation", "MODIFIER_MAX_ORG");
    fx.add_modifier_mapping("unloc_mod", "MODIFIER_UNLOC");
    // This format prints a whole number without a percent sign, so 10 gives +10 and 5 gives +5.
    // Modifiers without an entry here take other forms in the table: 0.1 of stability_factor
    // becomes +10.0%, and -1 of attack becomes -1.0.
    fx.index().modifier_formats.insert(SharedStr("max_organisation"), "0");
    fx.add(IndexKind::Variable, "my_var", "/g/common/a.txt");
    fx.add(IndexKind::Variable, "my_var", "/g/common/b.txt");
    const auto read = [](VariableRecord& r) { r.role = VariableRole::Read; };
    // The read is added before the entry with the default role, and the hover lists c.txt before
    // a.txt: places keep the order in which they were indexed.
    fx.add(IndexKind::Variable, "read_var", "/g/common/c.txt", {}, read);
    fx.add(IndexKind::Variable, "read_var", "/g/common/a.txt");
    // Has no entry other than this read, so the table expects no variable section for the name.
    fx.add(IndexKind::Variable, "only_read", "/g/common/c.txt", {}, read);
    // Three saves of one target in the same file give three lines, Local, Global, Local. They are
    // neither merged nor regrouped.
    for (bool global : {false, true, false})
      fx.add(IndexKind::EventTarget, "my_target", "/g/events/e.txt", {},
             [global](EventTargetRecord& r) { r.is_global = global; });
    fx.add(IndexKind::MusicAsset, "song_asset", "/g/music/m.asset", {},
           [](MusicAssetRecord& r) { r.audio_file = "a.ogg"; });
    fx.add(IndexKind::MusicStation, "station", "/g/music/s.txt");
    fx.add(IndexKind::Song, "song", "/g/music/s.txt");
    fx.add(IndexKind::Sound, "snd", "/g/sound/s.asset", {}, [](SoundRecord& r) { r.audio_file = "s.wav"; });
    // Sound names are printed as they are stored; snd2 has no sound record and is listed all the
    // same.
    fx.add(IndexKind::SoundEffect, "sfx", "/g/sound/s.asset", {},
           [](SoundEffectRecord& r) { r.sounds = {"snd", "snd2"}; });
    fx.add(IndexKind::SoundFalloff, "fall", "/g/sound/s.asset");
    fx.add(IndexKind::SoundCategory, "cat", "/g/sound/s.asset", {},
           [](SoundCategoryRecord& r) { r.effects = {"sfx"}; });
    // Leaves out the group, which the section then gives as "unknown". The unit type below leaves
    // out the categories, and there the label stays with nothing after it.
    fx.add(IndexKind::UnitType, "brave", "/g/common/units/u.txt", {}, [](UnitTypeRecord& r) {
      r.combat_width = 2.5;
      r.categories = {"category_army"};
    });
    fx.add(IndexKind::UnitType, "infantry", "/g/common/units/u.txt", {}, [](UnitTypeRecord& r) {
      // The technology tech_a lists infantry too, but as a plain string, so hovering over tech_a
      // does not show this unit type.
      r.group = "infantry";
      r.combat_width = 2;
      r.is_support = true;
    });
  }

  // Takes the whole path from text to answer for one zero-based position. The default uri lies
  // under events, where the scope stack starts at Global; tests that need another root pass their
  // own uri.
  std::optional<std::string> hover(const std::string& text, std::uint32_t line, std::uint32_t character,
                                   const std::string& uri = "file:///w/events/test.txt") {
    const ParsedFile parse = parse_script(text);
    const HoverContext ctx{fx.index(), [](std::string_view t) { return "<" + std::string(t) + ">"; }};
    return script_hover(ctx, parse, uri, Position{line, character});
  }

  // GoogleTest makes a new fixture object for each test, so records that one test adds do not
  // reach the others.
  IndexFixture fx;
};

struct GoldenCase {
  const char* name;
  const char* text;
  std::uint32_t line;
  std::uint32_t character;
  // Empty means the answer is the scope stack alone, not that there is no answer.
  std::string sections;  // after the scope stack
};

TEST_F(HoverDefinitions, GoldenSections) {
  // The descriptions are taken from the game data at run time, so these two rows follow the data
  // when its wording changes.
  const auto& trigger = GAME_TRIGGERS->at("has_war");
  const auto& effect = GAME_EFFECTS->at("add_ai_strategy");
  // Several rows differ only in position. For "capital = 42" both key and value show the state,
  // but a bare 42 inside a capital block shows nothing, while a bare 10 inside owned_state does.
  // In a state block the hover works on the word id and not on its number, and the block name may
  // be in capitals. Of the values of a single modifier, 1e1 counts as the number 10, whereas a
  // quoted "5" is not a number and leaves the engine name instead.
  const GoldenCase cases[] = {
      {"nothing found", "nothing_here = yes", 0, 1, ""},
      {"achievement", "ach = yes", 0, 1,
       "### \U0001F3C6 Achievement: `ach`\n\n**Name (`ach_NAME`):** <Great Deed>\n\n**Description:** *Missing "
       "`ach_DESC`*\n\n---\nDefined in: " +
           link("/g/common/achievements/a.txt")},
      {"ribbon", "rib = yes", 0, 1,
       "### \U0001F380 Ribbon: `rib`\n\n**Name:** *Missing `rib_NAME`*\n\n**Description:** *Missing "
       "`rib_DESC`*\n\n---\nDefined in: " +
           link("/g/common/achievements/a.txt")},
      {"technology, every field", "tech_a = yes", 0, 1,
       "### \U0001F52C Technology: `tech_a`\n\n**Name:** <Tech A>\n**Start year:** 1936\n**Research cost:** "
       "1.5\n**Categories:** infantry_weapons, artillery\n**Folder:** `land_folder`\n**Leads to:** "
       "tech_b\n**Dependencies:** tech_c\n**Mutually exclusive with:** tech_d\n**Enables subunits:** "
       "infantry\n**Enables equipment:** infantry_equipment_1, infantry_equipment_2\n\n**Prerequisites of:** "
       "tech_y, tech_z\n\n---\nDefined in: " +
           link("/g/common/technologies/t.txt") + kRule +
           "### \U0001F310 Localization: tech_a\n\n**Raw:** `Tech A`\n\n**Preview:**\n\n<Tech A>"},
      {"technology, no field", "tech_bare = yes", 0, 1,
       "### \U0001F52C Technology: `tech_bare`\n\n\n---\nDefined in: " + link("/g/common/technologies/t.txt")},
      {"technology folder", "land_folder = yes", 0, 1,
       "### \U0001F5C2\uFE0F Technology Folder: `land_folder`\n\n**Ledger:** army\n**Doctrine folder:** "
       "yes\n\n---\nDefined in: " +
           link("/g/common/technology_tags/t.txt")},
      {"technology category", "x = { artillery }", 0, 7,
       "### \U0001F5C2\uFE0F Technology Category: `artillery`\n\n\n---\nDefined in: " +
           link("/g/common/technology_tags/t.txt")},
      {"state on the key", "capital = 42", 0, 1,
       "### \U0001F5FA\uFE0F State: <Berlin>\n\nID: `42`\n\nDefined in: " + link("/g/history/states/42.txt")},
      {"state on the value", "capital = 42", 0, 11,
       "### \U0001F5FA\uFE0F State: <Berlin>\n\nID: `42`\n\nDefined in: " + link("/g/history/states/42.txt")},
      {"state without localisation, inside a state block", "owned_state = { 10 }", 0, 16,
       "### \U0001F5FA\uFE0F State: STATE_10\n\nID: `10`\n\nDefined in: " + link("/g/history/states/10.txt")},
      {"bare number inside capital shows no state", "capital = { 42 }", 0, 12, ""},
      {"state id inside a STATE block", "STATE = { id = 42 }", 0, 11,
       "### \U0001F5FA\uFE0F State: <Berlin>\n\nID: `42`\n\nDefined in: " + link("/g/history/states/42.txt")},
      {"the id's number shows no state", "state = { id = 42 }", 0, 16, ""},
      {"province in victory points", "victory_points = { 1234 10 }", 0, 20,
       "### \U0001F4CD Province: 1234\n\n**Terrain:** `plains`\n**Type:** `land`\n**Coastal:** No\n**Continent:** "
       "`1`\n**Color (RGB):** `10, 20, 30`\n\nDefined in: " +
           link("/g/map/definition.csv")},
      {"strategic region with raw localisation", "strategic_region = { id = 5 }", 0, 22,
       "### \U0001F5FA\uFE0F Strategic Region: \\nNorth \xC2\xA7Ysea\xC2\xA7!\n\nID: `5`\n\n**Weather:** "
       "`cold`\n**Provinces:** `3`\n\nDefined in: " +
           link("/g/map/strategicregions/5.txt")},
      {"strategic region without localisation", "strategic_region = 6", 0, 1,
       "### \U0001F5FA\uFE0F Strategic Region: REGION_6\n\nID: `6`\n\n**Provinces:** `0`\n\nDefined in: " +
           link("/g/map/strategicregions/6.txt")},
      {"game trigger", "has_war = yes", 0, 1,
       "### \U0001F50D Trigger: has_war\n\n" + trigger.description},
      {"game effect", "add_ai_strategy = { }", 0, 1,
       "### \u26A1 Effect: add_ai_strategy\n\n" + effect.description},
      {"scope keyword in lower case", "root = { }", 0, 1, "### \U0001F3AF Scope: ROOT\n\nStandard Paradox scope."},
      {"localisation command, exact case", "x = GetName", 0, 5,
       "### \U0001F6E0\uFE0F Localization Command: GetName\n\nStandard localization command."},
      {"localisation command in other case", "x = getname", 0, 5, ""},
      {"localisation key beats scripted trigger", "MY_KEY = yes", 0, 1,
       "### \U0001F310 Localization: MY_KEY\n\n**Raw:** `Hello $X$`\n\n**Preview:**\n\n<Hello $X$>"},
      {"scripted trigger", "my_trigger = yes", 0, 1,
       "### \U0001F4DC Scripted Trigger: my_trigger\n\nDefined in: " + link("/g/common/scripted_triggers/s.txt")},
      {"scripted effect", "my_effect = yes", 0, 1,
       "### \U0001F6E0\uFE0F Scripted Effect: my_effect\n\nDefined in: " +
           link("/g/common/scripted_effects/s.txt")},
      {"scripted localisation", "x = [my_sloc]", 0, 6,
       "### \U0001F4DD Scripted Localisation: my_sloc\n\nDefined in: " +
           link("/g/common/scripted_localisation/s.txt")},
      {"ideology", "democratic = yes", 0, 1,
       "### \U0001F5F3\uFE0F Ideology: democratic\n\nDefined in: " + link("/g/common/ideologies/i.txt") +
           "\n\nSub-ideologies: liberalism, conservatism"},
      {"ideology without sub-ideologies", "empty_ideology = yes", 0, 1,
       "### \U0001F5F3\uFE0F Ideology: empty_ideology\n\nDefined in: " + link("/g/common/ideologies/i.txt") +
           "\n\nSub-ideologies: "},
      {"sub-ideology", "liberalism = yes", 0, 1,
       "### \U0001F5F3\uFE0F Sub-Ideology: liberalism\n\nParent Ideology: `democratic`\n\nDefined in: " +
           link("/g/common/ideologies/i.txt")},
      {"sprite with an unresolved texture", "GFX_x = yes", 0, 1,
       "### \U0001F5BC\uFE0F Sprite: GFX_x\n\nTexture: gfx/x.dds\n\nDefined in: " + link("/g/interface/x.gfx")},
      {"event firing itself", "ev.1 = yes", 0, 1,
       "### \U0001F4C5 Event: ev.1\n\nType: `country_event`\n\nDefined in: " + link("/g/events/e.txt") +
           "\n\nTriggers: ev.1, ev.2\n\nCalled by: ev.0"},
      {"event without calls", "ev.3 = yes", 0, 1,
       "### \U0001F4C5 Event: ev.3\n\nType: `news_event`\n\nDefined in: " + link("/g/events/e.txt") +
           "\n\nTriggers: None\n\nCalled by: None"},
      {"idea", "my_idea = yes", 0, 1,
       "### \U0001F4A1 Idea: my_idea\n\nCategory: `country`\n\nDefined in: " + link("/g/common/ideas/i.txt")},
      {"character", "GER_max = yes", 0, 1,
       "### \U0001F464 Character: `GER_max`\n\n**Name:** <Max>\n**Gender:** male\n**Description:** *Missing "
       "`CHAR_DESC`*\n\n**Portraits:**\n- army_small: gfx/leaders/m.dds\n- civilian_large: GFX_x\n\n**Roles:**\n- "
       "`corps_commander`\n [Skill: 3, Attack: 2, Coordination: -1]\n  - Traits: `brave, bold`\n- "
       "`country_leader` (Ideology: `liberalism`)\n\n\n---\nDefined in: " +
           link("/g/common/characters/c.txt")},
      {"character without fields", "bare_char = yes", 0, 1,
       "### \U0001F464 Character: `bare_char`\n\n---\nDefined in: " + link("/g/common/characters/c.txt")},
      {"ability, trait and unit type of one name", "brave = yes", 0, 1,
       "### \U0001F396\uFE0F Trait: brave\n\nType: `Unit Leader Trait`\n\nDefined in: " +
           link("/g/common/unit_leader/t.txt") + kRule +
           "### \u2694\uFE0F Leader Ability: `brave`\n\n**Name:** *Missing `BRAVE_NAME`*\n\n---\nDefined in: " +
           link("/g/common/abilities/a.txt") + kRule +
           "### \u2694\uFE0F Unit Type: brave\n\nGroup: unknown\nCombat Width: 2.5\nSupport: false\nCategories: "
           "category_army\n\nDefined in: " +
           link("/g/common/units/u.txt")},
      {"leader ability, every field", "charge = yes", 0, 1,
       "### \u2694\uFE0F Leader Ability: `charge`\n\n**Name:** <Charge>\n\n**Cost:** 10\n\n**Duration:** 24 "
       "hours\n\n**Cooldown:** 168 hours\n\n**Type:** `army_leader`\n\n**Cancelable:** No\n\n**Sound Effect:** "
       "`sfx`\n\n**Icon:** `GFX_ability`\n\n**Blocks:** allowed, ai_will_do\n\n---\nDefined in: " +
           link("/g/common/abilities/a.txt")},
      {"portrait with twelve sprites", "portrait_set = { }", 0, 1,
       "### \U0001F5BC\uFE0F Portrait Definition: `portrait_set`\n\n**Type:** Country Tag\n\n**Blocks:** male, army, "
       "political [democratic, fascism]\n\n**GFX References:** 12 sprite(s)\n\n- `GFX_x` \u2192 `gfx/x.dds`\n- "
       "`GFX_p1`\n- `GFX_p2`\n- `GFX_p3`\n- `GFX_p4`\n- `GFX_p5`\n- `GFX_p6`\n- `GFX_p7`\n- `GFX_p8`\n- "
       "`GFX_p9`\n- ... and 2 more\n\n---\nDefined in: " +
           link("/g/portraits/p.txt")},
      {"AI strategy plan", "plan = yes", 0, 1,
       "### AI Strategy Plan: `plan`\n\n**Blocks:** research, weight\n\n---\nDefined in: " +
           link("/g/common/ai_strategy_plans/p.txt")},
      {"custom modifier", "my_mod = yes", 0, 1,
       "### \U0001F527 Custom Modifier: my_mod\n\nDefined in: " + link("/g/common/modifiers/m.txt")},
      {"single modifier with a value", "max_organisation = 10", 0, 1,
       "### \U0001F4C8 <Organisation>\n\n+10"},
      {"single modifier with a scalar value", "max_organisation = 1e1", 0, 1,
       "### \U0001F4C8 <Organisation>\n\n+10"},
      {"single modifier without a value", "unloc_mod = yes", 0, 1,
       "### \U0001F4C9 MODIFIER_UNLOC\n\nEngine Modifier: `unloc_mod`"},
      {"single modifier with a quoted value", "unloc_mod = \"5\"", 0, 1,
       "### \U0001F4C9 MODIFIER_UNLOC\n\nEngine Modifier: `unloc_mod`"},
      {"variable", "my_var = yes", 0, 1,
       "### \U0001F522 Variable: my_var\n\nUsed/Defined in:\n- " + link("/g/common/a.txt") + "\n- " +
           link("/g/common/b.txt")},
      // A known variable's reads are among its places; a name only read is no variable.
      {"variable read and set", "read_var = yes", 0, 1,
       "### \U0001F522 Variable: read_var\n\nUsed/Defined in:\n- " + link("/g/common/c.txt") + "\n- " +
           link("/g/common/a.txt")},
      {"name only read", "only_read = yes", 0, 1, ""},
      {"event target saved three times", "my_target = yes", 0, 1,
       "### \U0001F3AF Event Target: my_target\n\nSaved in:\n- " + link("/g/events/e.txt") + " (Local)\n- " +
           link("/g/events/e.txt") + " (Global)\n- " + link("/g/events/e.txt") + " (Local)"},
      {"music asset", "song_asset = yes", 0, 1,
       "### \U0001F3B5 Music Asset: song_asset\n\nFile: `a.ogg`\n\nDefined in: " + link("/g/music/m.asset")},
      {"music station", "station = yes", 0, 1,
       "### \U0001F4FB Music Station: station\n\nDefined in: " + link("/g/music/s.txt")},
      {"song", "song = yes", 0, 1, "### \U0001F3B6 Song: song\n\nDefined in: " + link("/g/music/s.txt")},
      {"sound with a missing file", "snd = yes", 0, 1,
       "### \U0001F50A Sound: snd\n\nFile: s.wav\n\nDefined in: " + link("/g/sound/s.asset")},
      {"sound effect", "sfx = yes", 0, 1,
       "### \U0001F509 Sound Effect: sfx\n\nSounds: `snd, snd2`\n\nDefined in: " + link("/g/sound/s.asset")},
      {"sound falloff", "fall = yes", 0, 1,
       "### \U0001F4C9 Sound Falloff: fall\n\nDefined in: " + link("/g/sound/s.asset")},
      {"sound category", "cat = yes", 0, 1,
       "### \U0001F4C2 Sound Category: cat\n\nEffects: `sfx`\n\nDefined in: " + link("/g/sound/s.asset")},
      {"unit type", "infantry = yes", 0, 1,
       "### \u2694\uFE0F Unit Type: infantry\n\nGroup: infantry\nCombat Width: 2\nSupport: true\nCategories: "
       "\n\nDefined in: " +
           link("/g/common/units/u.txt")},
      {"modifier block in capitals", "MODIFIER = { stability_factor = 0.1 max_organisation = 5 }", 0, 1,
       "### \U0001F4CA Modifier Block\n\n**Modifier Effects:**\n  \xE2\x9C\x93 **Stability Factor**: "
       "+10.0%\n\n**Modifier Effects:**\n  \xE2\x9C\x93 **Organisation**: +5"},
      {"unit modifiers", "unit_modifiers = { attack = -1 }", 0, 1,
       "### \U0001F4CA Unit Modifiers\n\n**Modifier Effects:**\n  \xE2\x9C\x97 **Attack**: -1.0"},
      {"modifier block without modifiers", "modifier = { a = yes }", 0, 1, ""},
      {"modifier with a word value", "modifier = word", 0, 1, ""},
      {"one-time effects", "one_time_effect = { add_stability = { x = 1 } add_war_support = 0.1 bare }", 0, 1,
       "### \u26A1 One-Time Effects\n\n`add_stability` { ... }\n`add_war_support`"},
  };
  for (const auto& c : cases) {
    const auto answer = hover(c.text, c.line, c.character);
    // Ends the test at the first row without an answer, because the lines below dereference it.
    ASSERT_TRUE(answer) << c.name;
    // The scope stack comes first; inside blocks it depends on the scopes they open.
    ASSERT_TRUE(answer->starts_with("### \xF0\x9F\x94\x8D Scope Stack\nGlobal")) << c.name << "\n" << *answer;
    // The first rule is the border between the scope stack and the sections. Later rules stay in
    // the text, so rows with more than one section spell them out.
    const std::size_t rule = answer->find(kRule);
    // Without a rule the answer holds just the stack, which must compare equal to an empty
    // expectation; the search result may not be used as an offset then.
    const std::string sections = rule == std::string::npos ? "" : answer->substr(rule + kRule.size());
    EXPECT_EQ(sections, c.sections) << c.name;
  }
}

// Where no item lies under the cursor the hover is absent altogether, scope stack included. In the
// second text the block ends at column 7 and b starts at 10, so column 8 belongs to neither.
TEST_F(HoverDefinitions, PositionOnNoItemGivesNothing) {
  EXPECT_EQ(hover("a = yes\n\n", 1, 0), std::nullopt);
  EXPECT_EQ(hover("a = { }   b = 1", 0, 8), std::nullopt);
  EXPECT_EQ(hover("", 0, 0), std::nullopt);
}

TEST_F(HoverDefinitions, ScopeStackAndParameterComeFirst) {
  const std::string uri = "file:///w/common/decisions/d.txt";
  // The comparison is on the whole answer: under the decisions folder the root is Country, and a
  // name with no record must not leave a trailing rule.
  EXPECT_EQ(hover("my_decision = { }", 0, 2, uri), "### \xF0\x9F\x94\x8D Scope Stack\nCountry");
  // Column 21 is the y of type: the effect name fills columns 0 to 14, the brace is at 18 and the
  // parameter starts at 20.
  const auto answer = hover("add_ai_strategy = { type = antagonize }", 0, 21, uri);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->starts_with("### \xF0\x9F\x94\x8D Scope Stack\nCountry")) << *answer;
  const std::string parameter = "### \xF0\x9F\xA7\xA9 Parameter: `type` of `add_ai_strategy`\n\nThe strategy.";
  const std::size_t first_rule = answer->find(kRule);
  ASSERT_NE(first_rule, std::string::npos) << *answer;
  // Checks just the beginning of the part behind the first rule, so the parameter has to come
  // first there but further sections may follow it.
  EXPECT_EQ(answer->substr(first_rule + kRule.size(), parameter.size()), parameter) << *answer;
}

// Mod and game folders often hold blanks ("Paradox Interactive", "Hearts of
// Iron IV"): the hover's file link must still be one Markdown link whose
// target is a file URI of that very file.
TEST_F(HoverDefinitions, FileLinksWorkOnPathsWithBlanksAndMarkdownCharacters) {
  // Tests the link reader itself. If it accepted a blank in a bare destination, the checks below
  // would pass on links that break in a Markdown viewer.
  ASSERT_TRUE(test::markdown_links("[a](file:///my mod/x.txt)").empty()) << "a blank ends a bare destination";
  test::TempTree tree;
  struct Case {
    const char* effect;
    std::string path;
    bool exists;
  };
  // The paths hold characters with a meaning in Markdown or in a URI: blanks, brackets,
  // parentheses, the hash and the percent sign, and a letter outside ASCII. Three files really
  // exist, since the expected path is worked out differently for one that does not.
  const Case cases[] = {
      {"in_mod_folder", tree.write("Paradox Interactive/mod/my mod/common/scripted_effects/a b.txt", "").string(), true},
      {"in_game_folder", tree.write("steamapps/common/Hearts of Iron IV/common/scripted_effects/s.txt", "").string(),
       true},
      {"odd_characters", tree.write("100% [old] (copy)/common/scripted_effects/#1 \xC3\xA9.txt", "").string(), true},
      {"missing_file", "/no such folder/my mod/s.txt", false},
  };
  for (const Case& c : cases) fx.add(IndexKind::ScriptedEffect, c.effect, c.path);
  for (const Case& c : cases) {
    const auto answer = hover(std::string(c.effect) + " = yes", 0, 2);
    ASSERT_TRUE(answer) << c.effect;
    const auto links = test::markdown_links(*answer);
    // Exactly one link: a target cut short at a blank would give none, and an unescaped bracket
    // could split it.
    ASSERT_EQ(links.size(), 1u) << c.effect << "\n" << *answer;
    EXPECT_EQ(links[0].text, c.path) << "the path is shown as it is";
    const std::string& target = links[0].destination;
    const auto uri = parse_uri(target);
    ASSERT_TRUE(uri) << target;
    EXPECT_EQ(uri->scheme, "file");
    // These characters would end or change a Markdown destination, or start a URI fragment, so the
    // target must carry them encoded.
    EXPECT_EQ(target.find_first_of(" []()<>#\\"), std::string::npos) << target;
    // The way back is checked as well. A percent sign left as it is in "100% [old]" would be read
    // as the start of an escape, and the path would not come out the same.
    const auto path = uri_to_path(target).path;
    ASSERT_TRUE(path) << target;
    // canonical follows symbolic links and throws for a path that does not exist, so the missing
    // file is compared with the path as given.
    const std::filesystem::path want =
        c.exists ? std::filesystem::canonical(c.path) : std::filesystem::path(c.path);
    EXPECT_EQ(*path, want.string()) << target;
  }
}

// The search goes up from the folder of the given file and needs two things in one folder: an
// entry with a marker name and the wanted file below it. The tree offers folders that meet just
// one of the two, which must be passed over.
TEST(TextureSearch, NearestMarkedFolderThatHoldsTheFile) {
  test::TempTree tree;
  // The starting point lies three folders below mod, so the search has to pass deep, sub and
  // interface before it reaches the match.
  tree.write("mod/interface/sub/deep/x.gfx", "");
  tree.make_dir("mod/interface/sub/interface");        // marked, but without the file
  tree.write("mod/gfx/x.dds", "");                       // mod holds "interface" and the file
  tree.make_dir("mod/common");
  // Nearer to the starting file than mod, but deep holds neither an interface nor a common entry.
  // mod has the markers but not this file, so the lookup of it finds nothing.
  tree.write("mod/interface/sub/deep/gfx/unmarked.dds", "");
  tree.write("mod/gfx/leaders/m.dds", "");
  const std::string gfx_file = tree.path("mod/interface/sub/deep/x.gfx").string();
  // This file is never created; the search needs its path just as a place to start from.
  const std::string character_file = tree.path("mod/common/characters/c.txt").string();

  const auto found = resolve_texture_file("gfx/x.dds", gfx_file, {"interface", "common"});
  ASSERT_TRUE(found);
  EXPECT_EQ(std::filesystem::path(*found), tree.path("mod/gfx/x.dds"));
  // The folder that holds this file has no marker.
  EXPECT_EQ(resolve_texture_file("gfx/unmarked.dds", gfx_file, {"interface", "common"}), std::nullopt);
  // A "gfx/" portrait path is looked up only beside a "common" entry.
  EXPECT_EQ(resolve_texture_file("gfx/x.dds", gfx_file, {"common"}), tree.path("mod/gfx/x.dds").string());
  // The marked folder mod is reached but lacks the file, and no folder further up supplies it, so
  // the search ends empty instead of returning a guessed path.
  EXPECT_EQ(resolve_texture_file("gfx/none.dds", gfx_file, {"interface", "common"}), std::nullopt);
  // From the characters folder the match is again mod, this time by its common entry, and the
  // texture sits one folder deeper, under gfx/leaders.
  const auto portrait = resolve_texture_file("gfx/leaders/m.dds", character_file, {"common"});
  ASSERT_TRUE(portrait);
  EXPECT_EQ(std::filesystem::path(*portrait), tree.path("mod/gfx/leaders/m.dds"));
}

}  // namespace
}  // namespace qmk
