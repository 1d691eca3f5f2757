#include "scanner/scan_file_order.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "scanner/loc_loader.h"
#include "scanner/scan_kinds.h"

namespace qmk::scan_file_order {
namespace {

// The places the scan reads for `kinds`, in order: each kind's file, then its
// folders.
std::vector<std::string_view> places_of(std::initializer_list<ScanKind> kinds) {
  std::vector<std::string_view> out;
  for (ScanKind kind : kinds) {
    const KindFiles& files = kind_files(kind);
    if (!files.file.empty()) out.push_back(files.file);
    out.insert(out.end(), files.folders.begin(), files.folders.end());
  }
  return out;
}

// The first of `places` that holds `key` (or is `key` itself); the list's
// size when none does.
std::size_t place_rank(const std::vector<std::string_view>& places, std::string_view key) {
  for (std::size_t i = 0; i < places.size(); ++i)
    if (key == places[i] || key_in_folder(key, places[i])) return i;
  return places.size();
}

// Place by place (the kinds' places in order), each in key order.
template <ScanKind... Kinds>
bool places_then_keys(std::string_view a, std::string_view b) {
  static const std::vector<std::string_view> places = places_of({Kinds...});
  const std::size_t ra = place_rank(places, a);
  const std::size_t rb = place_rank(places, b);
  return ra != rb ? ra < rb : a < b;
}

using K = ScanKind;

}  // namespace

const LayerOrder focuses{&places_then_keys<K::Focuses>};
const LayerOrder modifiers{&places_then_keys<K::Modifiers>};
const LayerOrder traits{
    &places_then_keys<K::UnitLeaderTraits, K::CountryLeaderTraits, K::Traits, K::ScientistTraits>};
const LayerOrder characters{&places_then_keys<K::Characters>};
const LayerOrder sounds{&places_then_keys<K::Sound>};
const LayerOrder division_templates{&places_then_keys<K::OrderOfBattle, K::CreatedDivisionTemplates>};
const LayerOrder country_tags{&places_then_keys<K::CountryFiles>, true};
const LayerOrder achievements{&places_then_keys<K::Achievements>, true};
const LayerOrder event_namespaces{nullptr, true};
const LayerOrder localisation{&loc_file_order};

}  // namespace qmk::scan_file_order
