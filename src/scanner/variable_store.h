#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "extract/variables.h"
#include "index/symbol_index.h"
#include "scanner/scan_messages.h"

namespace qmk {

// The variables map of one full scan comes from three of its tasks: the
// script files' sites, the localisation files' and the interface files'.
// Each task hands its part in on the storing thread; once every part is in,
// the map is replaced by them joined in that order (whichever task ended
// first) and its reverse map emptied. The total line is logged once every
// task has ended, when the tags it tells apart are stored too.
class VariableStore {
 public:
  enum class Part : std::uint8_t { Scripts, Localisation, Interface };

  VariableStore(SymbolIndex& index, ScanMessageSink& messages) : index_(index), messages_(messages) {}

  void give(Part part, VariableOutput&& sites);

  // After every task ended: a task that failed gave no part, and the map
  // takes the parts that came; then the total line.
  void finish();

 private:
  static constexpr std::size_t kParts = 3;

  void store();

  SymbolIndex& index_;
  ScanMessageSink& messages_;
  std::array<std::optional<VariableOutput>, kParts> parts_;
  bool stored_ = false;
};

}  // namespace qmk
