#pragma once

#include <string>
#include <string_view>

namespace qmk {

// Whether `name` reads back as itself at a site: plain, as a key and as a
// text value; quoted, as the content of a quoted value. An empty name never fits.
bool name_fits_site(std::string_view name, bool quoted);

// Whether `name` is spelled as a variable can be: only ASCII letters, digits
// and "_", not only digits.
bool is_variable_spelling(std::string_view name);

// Whether the game reads `name` as a scope of its own: "ROOT", "FROM",
// "PREV", "THIS" or "global", in any letter case.
bool is_scope_keyword(std::string_view name);

// The text written at a site: the name, between double quotes where the site has them.
std::string name_at_site(std::string_view name, bool quoted);

}  // namespace qmk
