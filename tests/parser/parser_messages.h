#pragma once

#include <string>

namespace qmk::test {

// The parser's fixed finding messages, as the editor sees them.
inline const std::string k6000 =
    "QMK6000: Block implicitly closed at end of file. The Clausewitz engine accepts this, but consider "
    "adding the closing }.";
inline const std::string k6001 =
    "QMK6001: Extra closing brace `}` does not match any open block. The Clausewitz engine silently "
    "discards it, but consider removing it.";

}  // namespace qmk::test
