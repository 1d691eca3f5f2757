#pragma once

#include <string>
#include <string_view>

namespace qmk {

// Whether `name` reads back as itself at a site: plain, as a key and as a
// text value; quoted, as the content of a quoted value. An empty name never fits.
bool name_fits_site(std::string_view name, bool quoted);

// The text written at a site: the name, between double quotes where the site has them.
std::string name_at_site(std::string_view name, bool quoted);

}  // namespace qmk
