/*
 * Recognizes focus search filters in two ways: by the fixed list of built-in names, and by the
 * shared prefix alone, which also accepts names outside the list. Both ignore ASCII case and
 * neither allocates.
 */
#include "data/focus_filters.h"

#include "utils/ascii_case.h"

namespace qmk {

// The order is free, as the lookup goes through the names one by one. The size here and in the
// header's declaration must change together with the list.
const std::array<std::string_view, 34> FOCUS_FILTERS{
    "FOCUS_FILTER_POLITICAL",
    "FOCUS_FILTER_RESEARCH",
    "FOCUS_FILTER_INDUSTRY",
    "FOCUS_FILTER_STABILITY",
    "FOCUS_FILTER_WAR_SUPPORT",
    "FOCUS_FILTER_MANPOWER",
    "FOCUS_FILTER_ANNEXATION",
    "FOCUS_FILTER_HISTORICAL",
    "FOCUS_FILTER_INTERNATIONAL_TRADE",
    "FOCUS_FILTER_ARMY_XP",
    "FOCUS_FILTER_NAVY_XP",
    "FOCUS_FILTER_AIR_XP",
    "FOCUS_FILTER_TFV_AUTONOMY",
    "FOCUS_FILTER_POLITICAL_CHARACTER",
    "FOCUS_FILTER_MILITARY_CHARACTER",
    "FOCUS_FILTER_INTERNAL_AFFAIRS",
    "FOCUS_FILTER_FRA_POLITICAL_VIOLENCE",
    "FOCUS_FILTER_PROPAGANDA",
    "FOCUS_FILTER_FRA_OCCUPATION_COST",
    "FOCUS_FILTER_CHI_INFLATION",
    "FOCUS_FILTER_BALANCE_OF_POWER",
    "FOCUS_FILTER_SWI_MILITARY_READINESS",
    "FOCUS_FILTER_USA_CONGRESS",
    "FOCUS_FILTER_MEX_CHURCH_AUTHORITY",
    "FOCUS_FILTER_MEX_CAUDILLO_REBELLION",
    "FOCUS_FILTER_SPA_CIVIL_WAR",
    "FOCUS_FILTER_SPA_CARLIST_UPRISING",
    "FOCUS_FILTER_TUR_KURDISTAN",
    "FOCUS_FILTER_TUR_KEMALISM",
    "FOCUS_FILTER_TUR_TRADITIONALISM",
    "FOCUS_FILTER_GRE_DEBT_TO_IFC",
    "FOCUS_FILTER_SOV_POLITICAL_PARANOIA",
    "FOCUS_FILTER_ITA_MISSIOLINI",
    "FOCUS_FILTER_INNER_CIRCLE",
};

bool is_focus_filter(std::string_view text) {
  for (std::string_view filter : FOCUS_FILTERS) {
    if (equals_ignore_ascii_case(filter, text)) return true;
  }
  return false;
}

bool has_focus_filter_prefix(std::string_view text) {
  constexpr std::string_view kPrefix = "focus_filter_";
  // The strict size test rejects the bare 13-character prefix, so "focus_filter_" is false and
  // "FOCUS_FILTER_X" is true.
  return text.size() > kPrefix.size() && equals_ignore_ascii_case(text.substr(0, kPrefix.size()), kPrefix);
}

}  // namespace qmk
