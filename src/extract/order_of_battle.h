#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Division templates (top-level division_template blocks) and fleets (fleet
// blocks of a top-level units block) of one history/units file. Nameless
// templates and fleets are skipped.
void extract_oob_definitions(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<DivisionTemplateRecord>& templates,
                             ExtractorOutput<FleetRecord>& fleets);

// Division templates that effects create: every division_template block with
// a name, at any depth, of a script file outside history/units (a focus, a
// decision, an event or a scripted effect gives its country the template).
void extract_created_division_templates(Items items, std::string_view text, std::string_view path,
                                        ExtractorOutput<DivisionTemplateRecord>& templates);

}  // namespace qmk
