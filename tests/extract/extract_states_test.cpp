/*
 * Checks how state blocks become records stored under their number. The helper extract parses a
 * source and runs extract_states on it, and summarise then cuts the output to id and name for the
 * table. A second test checks the range and the file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "extract/states.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// The 1 in this file name plays no part in the number: a state without an id gives no record.
constexpr std::string_view kPath = "/game/history/states/1-France.txt";

NumberedOutput<StateRecord> extract(std::string_view source) {
  const ParsedFile file = parse_script(source);
  NumberedOutput<StateRecord> out;
  extract_states(items_of(file.items), file.text_view(), kPath, out);
  return out;
}

std::map<std::uint32_t, std::string> summarise(const NumberedOutput<StateRecord>& out) {
  std::map<std::uint32_t, std::string> summary;
  for (const auto& [id, record] : out) {
    EXPECT_EQ(record.id, id);
    summary[id] = record.name;
  }
  return summary;
}

TEST(ExtractStates, NumbersAndNames) {
  struct Row {
    std::string_view name;
    std::string_view source;
    std::map<std::uint32_t, std::string> expected;
  };
  // The id must be a number and is fitted to 32 unsigned bits: 12.9 becomes 12, -3 becomes 0 and
  // 5000000000 becomes 4294967295. Name and id each keep their last value of the right type, so
  // name = 3 does not replace b. A missing name leaves an empty one.
  const Row rows[] = {
      {"a state", "state = { id = 1 name = \"STATE_1\" manpower = 322900 }", {{1, "STATE_1"}}},
      {"keys in other case", "STATE = { ID = 2 Name = STATE_2 }", {{2, "STATE_2"}}},
      {"fraction truncated", "state = { id = 12.9 }", {{12, ""}}},
      {"negative gives 0", "state = { id = -3 name = n }", {{0, "n"}}},
      {"huge saturates", "state = { id = 5000000000 }", {{4294967295u, ""}}},
      {"no id, no record", "state = { name = STATE_9 }", {}},
      {"a quoted id is ignored", "state = { id = \"7\" }", {}},
      {"a later id and name replace earlier ones", "state = { id = 1 name = a id = 2 name = b name = 3 }", {{2, "b"}}},
      {"the later state of one number wins", "state = { id = 4 name = first }\nstate = { id = 4 name = second }",
       {{4, "second"}}},
      {"empty or non-block states give nothing", "state = {}\nstate = 5\nstate = tag { id = 6 }", {}},
      {"nested states give nothing", "x = { state = { id = 8 } }\n{ state = { id = 9 } }", {}},
      {"id nested deeper is not read", "state = { history = { id = 10 } }", {}},
      {"a boolean name is ignored", "state = { id = 11 name = yes }", {{11, ""}}},
  };
  for (const Row& row : rows) EXPECT_EQ(summarise(extract(row.source)), row.expected) << row.name;
}

TEST(ExtractStates, RangeIsTheStateKey) {
  const auto out = extract("# France\n  state={\n\tid=1\n}");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at(1).range, (LineColRange{1, 2, 1, 7}));
  EXPECT_EQ(out.at(1).file, kPath);
}

}  // namespace
}  // namespace qmk
