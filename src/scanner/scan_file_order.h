#pragma once

#include "index/scan_roots.h"

namespace qmk {

// How the full scan reads one root's files for each kind map, so that an
// update puts a file's layer where a scan of the same files would. Maps not
// named here read their files in key order, a later file's layer in force.
// The folder lists are the kinds' files and folders (kind_files).
namespace scan_file_order {

// Focuses: common/national_focus, then common/continuous_focus.
extern const LayerOrder focuses;
// Custom modifiers: common/modifiers, then common/dynamic_modifiers.
extern const LayerOrder modifiers;
// Traits: unit leader, country leader, general, then scientist trait folders.
extern const LayerOrder traits;
// Characters: common/characters, then history/general.
extern const LayerOrder characters;
// The four sound maps: sound, then the DLC folders.
extern const LayerOrder sounds;
// Division templates: orders of battle, then the folders of effects that
// create templates.
extern const LayerOrder division_templates;
// Country tags: tags files, colour files, history files; the first kept.
extern const LayerOrder country_tags;
// Achievements: common/achievements.txt, then the folder; the first kept.
extern const LayerOrder achievements;
// Event namespaces: key order; the first kept.
extern const LayerOrder event_namespaces;
// Localisation keys: the localisation loader's file order.
extern const LayerOrder localisation;

}  // namespace scan_file_order

}  // namespace qmk
