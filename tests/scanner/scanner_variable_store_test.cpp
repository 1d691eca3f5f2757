/*
 * Feeds a VariableStore the parts of a scan in several orders, some of them left out, and reads
 * back which files the index holds for one name. Each part carries one record whose file tells it
 * apart, so the order of the files shows the order of storage. The index is read before and after
 * finish().
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "scanner/variable_store.h"

namespace qmk {
namespace {

class Lines final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view text) override { lines.emplace_back(text); }
  void show(MessageType, std::string_view) override {}
  std::vector<std::string> lines;
};

VariableOutput part_of(std::string_view file) {
  VariableOutput out;
  // The parts share one name, so their records meet in one list whose order can be compared.
  out["v"].push_back(VariableRecord{SharedStr(file), {}, VariableRole::Name});
  return out;
}

std::vector<std::string> files_of(const SymbolIndex& index) {
  std::vector<std::string> out;
  // A name the index does not hold gives an empty list, which the rows with nothing stored expect.
  for (const VariableRecord& r : index.variable_occurrences.get("v").value_or(std::vector<VariableRecord>{}))
    out.emplace_back(r.file.view());
  return out;
}

// The map is stored once every task gave its part, in the order of the
// parts whatever order they came in; a task that failed leaves its part out
// once the scan is over.
TEST(VariableStore, StoresThePartsInTheirOrder) {
  using P = VariableStore::Part;
  struct Row {
    const char* what;
    std::vector<P> given;
    std::vector<std::string> stored_before_finish;
    std::vector<std::string> stored;
  };
  const std::vector<std::string> all = {"/s.txt", "/l.yml", "/i.gui"};
  const Row rows[] = {
      {"in order", {P::Scripts, P::Localisation, P::Interface}, all, all},
      {"the other way round", {P::Interface, P::Localisation, P::Scripts}, all, all},
      {"the localisation failed", {P::Interface, P::Scripts}, {}, {"/s.txt", "/i.gui"}},
      {"every task failed", {}, {}, {}},
  };
  for (const Row& row : rows) {
    SymbolIndex index;
    Lines lines;
    VariableStore store(index, lines);
    for (const P part : row.given)
      store.give(part, part_of(part == P::Scripts ? "/s.txt" : part == P::Localisation ? "/l.yml" : "/i.gui"));
    EXPECT_EQ(files_of(index), row.stored_before_finish) << row.what;
    store.finish();
    EXPECT_EQ(files_of(index), row.stored) << row.what;
    // One line is logged as soon as some part was given, even if another is missing.
    EXPECT_EQ(lines.lines.size(), row.given.empty() ? 0u : 1u) << row.what;
  }
}

}  // namespace
}  // namespace qmk
