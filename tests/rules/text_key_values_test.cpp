#include "rules/text_key_values.h"

#include <gtest/gtest.h>

namespace qmk {
namespace {

using V = TextKeyValue;

// The place of a file decides which keys read a text key: a scripted
// localisation's folder is a whole component below the root, in any case;
// an object file's "name" names the object.
TEST(TextKeyValues, KeysReadAsTextKeysByPlace) {
  struct Row {
    const char* path;
    const char* key;
    V expected;
  };
  const Row rows[] = {
      {"events/e.txt", "title", V::Checked},
      {"events/e.txt", "DESC", V::Checked},
      {"events/e.txt", "\"desc\"", V::None},
      {"common/national_focus/f.txt", "text", V::Checked},
      {"common/national_focus/f.txt", "name", V::Checked},
      {"common/national_focus/f.txt", "custom_effect_tooltip", V::Unchecked},
      {"common/national_focus/f.txt", "tooltip", V::Unchecked},
      {"common/national_focus/f.txt", "localization", V::Unchecked},
      {"common/decisions/d.txt", "set_mio_name_key", V::Unchecked},
      {"common/decisions/d.txt", "key", V::None},
      {"common/national_focus/f.txt", "title_x", V::None},
      {"common/scripted_localisation/s.txt", "name", V::None},
      {"common/scripted_localisation/s.txt", "text", V::None},
      {"Common/Scripted_Localisation/s.txt", "name", V::None},
      {"common/scripted_localisation/s.txt", "localization_key", V::Unchecked},
      {"common/scripted_localisation_old/s.txt", "name", V::Checked},
      {"mod/common/scripted_localisation/s.txt", "name", V::Checked},
      {"interface/a.gfx", "name", V::None},
      {"interface/a.GUI", "name", V::None},
      {"interface/a.gui", "text", V::Checked},
      {"sound/a.asset", "name", V::None},
      // Renamed with a text key, never reported; an interface's button keys only in an object file.
      {"common/decisions/d.txt", "custom_cost_text", V::Unchecked},
      {"common/national_focus/f.txt", "long_name", V::Unchecked},
      {"interface/a.gui", "buttonText", V::Unchecked},
      {"interface/a.gui", "pdx_tooltip_delayed", V::Unchecked},
      {"common/national_focus/f.txt", "pdx_tooltip", V::None},
      {"common/national_focus/f.txt", "unlock_decision_tooltip", V::None},
  };
  for (const Row& row : rows)
    EXPECT_EQ(text_key_value(row.key, text_key_file_at(row.path)), row.expected) << row.path << " " << row.key;
}

}  // namespace
}  // namespace qmk
