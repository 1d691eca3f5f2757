#pragma once

#include <filesystem>

#include "data/hoi4_data.h"

namespace qmk::test {

// tests/fixtures/game_data/mini_db.json: a handmade database of a few
// entries, so tests never depend on the full embedded document.
std::filesystem::path mini_game_data_path();

// The handmade database, read once; throws when it does not load.
const AllDataV2& mini_game_data();

}  // namespace qmk::test
