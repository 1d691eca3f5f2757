/*
 * Loads the small fixture database on first use and hands out the same object from then on.
 */
#include "support/game_data_fixture.h"

#include <stdexcept>

#include "support/paths.h"

namespace qmk::test {

std::filesystem::path mini_game_data_path() { return fixtures_dir() / "game_data" / "mini_db.json"; }

namespace {

AllDataV2 read_mini_game_data() {
  GameDataParse parsed = parse_game_data(read_file(mini_game_data_path()));
  if (!parsed.ok()) throw std::runtime_error("mini_db.json does not load: " + parsed.error);
  return std::move(*parsed.data);
}

}  // namespace

const AllDataV2& mini_game_data() {
  // A throw leaves the static unset, so the next call reads the file again.
  static const AllDataV2 data = read_mini_game_data();
  return data;
}

}  // namespace qmk::test
