#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {

// Letter-case-blind lookups that an unknown idea reference needs. The tables
// behind them are derived from the idea and character maps and kept until
// either map is written again, so a validation that meets several unknown
// references walks the maps at most once.

// A defined idea name equal to `text` but for ASCII letter case (the first in
// byte order when several are).
std::optional<std::string> idea_in_other_case(const KindMap<IdeaRecord>& ideas, std::string_view text);

// Whether a character's role names `text` as its idea token, letter case aside.
bool is_character_idea_token(const KindMap<CharacterRecord>& characters, std::string_view text);

}  // namespace qmk
