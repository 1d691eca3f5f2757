/*
 * Tests how event definitions and the calls between events are turned into one record per event
 * id. Sources go through two passes over the same parsed items: the first creates the records, the
 * second adds the ids each event fires to the records it finds. Most cases are table rows that
 * compare a short text form of the whole map; separate tests cover source ranges, calls read for
 * an event named by the caller, and nesting beyond the parser's limit. The passes must run in that
 * order, since a call whose enclosing event has no record is dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/decisions.h"
#include "extract/events.h"
#include "extract/variables.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// Runs both event extractors over each file in turn, into one map.
ExtractorOutput<EventRecord> extract(const std::vector<std::string_view>& files) {
  // One map serves all files, which lets a later file replace an event of an earlier one. The
  // replaced record takes its calls with it, so two files defining a.1 and firing a.2 and then a.3
  // leave only a.3.
  ExtractorOutput<EventRecord> out;
  int n = 0;
  for (std::string_view source : files) {
    const ParsedFile file = parse_script(source);
    const std::string path = "/mod/events/f" + std::to_string(n++) + ".txt";
    // All definitions of the file have to be in place before any call is read. A call block may
    // name an event defined further down: in the row where a.1 calls a.2 and a.2 is defined last,
    // a.5 inside the call block can be attached to a.2 only because its record already exists.
    extract_event_definitions(items_of(file.items), file.text_view(), path, out);
    extract_event_calls(items_of(file.items), file.text_view(), std::nullopt, out);
  }
  return out;
}

// "id:type>fired,fired" per record, sorted by id.
std::vector<std::string> describe(const ExtractorOutput<EventRecord>& out) {
  std::vector<std::string> lines;
  for (const auto& [id, r] : out) {
    // The map key and the record's own name must agree; checking it here covers every row without
    // spelling it out in the tables.
    EXPECT_EQ(id, r.name);
    std::string line = id + ":" + r.event_type + ">";
    // Fired ids keep their recorded order, so rows also check that order. An event that fires
    // nothing ends in a bare > sign.
    for (std::size_t i = 0; i < r.triggered_events.size(); ++i) line += (i ? "," : "") + r.triggered_events[i];
    lines.push_back(line);
  }
  // Only the lines are sorted, which removes the map's order from the comparison but leaves each
  // fired list as recorded.
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(ExtractEvents, DefinitionsAndCalls) {
  struct Row {
    const char* name;
    std::vector<std::string_view> files;
    std::vector<std::string> expected;
  };
  // When one file defines a.1 twice, the later key sets the type but the calls of both bodies are
  // joined: a.2 from the first, then a.3 from the second, whose repeated a.2 is dropped. A call to
  // the event itself is left out as well.
  const Row rows[] = {
      {"nested call block and scalar call",
       {"country_event = { id = a.1 option = { country_event = { id = a.2 days = 3 } news_event = a.3 } }"},
       {"a.1:country_event>a.2,a.3"}},
      {"a call met twice is listed once, at its first place",
       {"country_event = { id = a.1 immediate = { news_event = a.2 } option = { news_event = a.3 news_event = a.2 } }"},
       {"a.1:country_event>a.2,a.3"}},
      {"an event firing itself",
       {"news_event = { id = a.1 option = { news_event = a.1 news_event = a.2 } }"},
       {"a.1:news_event>a.2"}},
      {"a quoted call is no call",
       {"country_event = { id = a.1 option = { country_event = \"a.2\" country_event = a.3 } }"},
       {"a.1:country_event>a.3"}},
      {"a number or boolean value is no call",
       {"country_event = { id = a.1 option = { country_event = 5 news_event = yes } }"},
       {"a.1:country_event>"}},
      {"a numeric id gives no record", {"country_event = { id = 5 }"}, {}},
      {"a numeric id is passed over for a later one", {"country_event = { id = 5 id = x.2 }"},
       {"x.2:country_event>"}},
      {"a quoted id", {"state_event = { id = \"a.1\" }"}, {"a.1:state_event>"}},
      {"the first usable id wins", {"country_event = { id = a.1 id = a.9 }"}, {"a.1:country_event>"}},
      {"event keys are exact", {"Country_Event = { id = a.1 }"}, {}},
      {"a key of another case is no call", {"country_event = { id = a.1 option = { Country_Event = a.2 } }"},
       {"a.1:country_event>"}},
      {"every event-type key",
       {"news_event = { id = n.1 } state_event = { id = s.1 } unit_leader_event = { id = u.1 }"
        " operative_leader_event = { id = o.1 } country_event = { id = c.1 }"},
       {"c.1:country_event>", "n.1:news_event>", "o.1:operative_leader_event>", "s.1:state_event>",
        "u.1:unit_leader_event>"}},
      {"a tagged event block is no event and has no current event",
       {"country_event = { id = a.2 } country_event = tag { id = a.1 news_event = a.2 }"}, {"a.2:country_event>"}},
      {"calls inside a called event's block belong to that event",
       {"country_event = { id = a.1 option = { country_event = { id = a.2 hidden_effect = { news_event = a.5 } } } }"
        " country_event = { id = a.2 }"},
       {"a.1:country_event>a.2", "a.2:country_event>a.5"}},
      {"a call nested in an undefined called event is lost",
       {"country_event = { id = a.1 option = { country_event = { id = a.2 hidden_effect = { news_event = a.5 } } } }"},
       {"a.1:country_event>a.2"}},
      {"a call block without an id: no call, and nothing recorded inside",
       {"country_event = { id = a.1 option = { country_event = { days = 3 news_event = a.4 } news_event = a.3 } }"},
       {"a.1:country_event>a.3"}},
      {"inside an event without an id nothing is recorded",
       {"country_event = { id = a.1 } country_event = { title = t option = { news_event = a.2 } }"},
       {"a.1:country_event>"}},
      {"calls outside any event are not recorded", {"on_actions = { news_event = a.2 } country_event = { id = a.2 }"},
       {"a.2:country_event>"}},
      {"bare blocks and tagged blocks inside an event are walked",
       {"country_event = { { news_event = a.2 } id = a.1 effect = tag { news_event = a.3 } }"},
       {"a.1:country_event>a.2,a.3"}},
      {"a later definition in one file wins and collects both bodies",
       {"country_event = { id = a.1 option = { news_event = a.2 } }"
        " news_event = { id = a.1 option = { news_event = a.3 news_event = a.2 } }"},
       {"a.1:news_event>a.2,a.3"}},
      {"a later file's record holds only its own calls",
       {"country_event = { id = a.1 option = { news_event = a.2 } }",
        "country_event = { id = a.1 option = { news_event = a.3 } }"},
       {"a.1:country_event>a.3"}},
      {"a file without events", {"add_namespace = a\nsome = { id = a.1 }\n# country_event = { id = a.9 }"}, {}},
      {"an operator other than = is read alike", {"country_event < { id = a.1 option = { news_event > a.2 } }"},
       {"a.1:country_event>a.2"}},
  };
  for (const Row& row : rows) EXPECT_EQ(describe(extract(row.files)), row.expected) << row.name;
}

// Lines and columns count from 0 and the end column lies just past the brace, so the text after
// the event is not part of its range.
TEST(ExtractEvents, RecordRangeRunsFromTheKeyToTheClosingBrace) {
  const auto out = extract({"# x\n  country_event = {\n    id = a.1\n  }\nnews_event = { id = a.1 }  \n"});
  ASSERT_EQ(out.size(), 1u);
  const EventRecord& r = out.at("a.1");
  EXPECT_EQ(r.range, (LineColRange{4, 0, 4, 25}));  // the later definition
  EXPECT_EQ(r.file.view(), "/mod/events/f0.txt");

  const auto first = extract({"# x\n  country_event = {\n    id = a.1\n  }\n"});
  EXPECT_EQ(first.at("a.1").range, (LineColRange{1, 2, 3, 3}));
}

// The parsed body holds no event block of its own, so the id passed in decides which record
// receives its calls, both the one at the top and the one inside hidden_effect.
TEST(ExtractEvents, CallsFromAGivenEnclosingEvent) {
  ExtractorOutput<EventRecord> out;
  const ParsedFile defs = parse_script("country_event = { id = a.1 }");
  extract_event_definitions(items_of(defs.items), defs.text_view(), "/e.txt", out);
  const ParsedFile body = parse_script("news_event = a.2 hidden_effect = { country_event = a.3 }");
  extract_event_calls(items_of(body.items), body.text_view(), "a.1", out);
  extract_event_calls(items_of(body.items), body.text_view(), "a.9", out);  // unknown: nothing
  EXPECT_EQ(out.at("a.1").triggered_events, (std::vector<std::string>{"a.2", "a.3"}));
  // An unknown enclosing id must not create a record, so a.9 leaves the map at one entry.
  EXPECT_EQ(out.size(), 1u);
}

// Nesting beyond the parser's depth limit: the walks that descend into every
// block still finish and find what the parser kept.
TEST(ExtractEvents, DeeplyNestedFileIsWalked) {
  // Builds one event with 5000 nested if blocks. The call to a.2 sits at the bottom, while a.3 and
  // has_variable come after all the closing braces, back at the level of the event.
  std::string source = "country_event = { id = a.1 ";
  for (int i = 0; i < 5000; ++i) source += "if = { ";
  source += "news_event = a.2 ";
  for (int i = 0; i < 5000; ++i) source += "} ";
  source += "news_event = a.3 has_variable = v }";
  const ParsedFile file = parse_script(source);
  ExtractorOutput<EventRecord> events;
  extract_event_definitions(items_of(file.items), file.text_view(), "/e.txt", events);
  extract_event_calls(items_of(file.items), file.text_view(), std::nullopt, events);
  ASSERT_TRUE(events.contains("a.1"));
  const auto& fired = events.at("a.1").triggered_events;
  // Only a.3 is required. Nothing is asserted about a.2, which lies below the depth limit.
  EXPECT_NE(std::find(fired.begin(), fired.end(), "a.3"), fired.end());

  ExtractorOutput<DecisionRecord> decisions;
  // The decisions themselves are not checked; the call only has to return on input this deep.
  extract_decisions(items_of(file.items), file.text_view(), "/e.txt", decisions);
  VariableOutput variables;
  EventTargetOutput targets;
  extract_variables_and_event_targets(file, "/e.txt", variables, targets);
  // The variable is written after the nested blocks, so finding it shows that this walk also
  // reached the end of the event.
  EXPECT_TRUE(variables.contains("v"));
}

}  // namespace
}  // namespace qmk
