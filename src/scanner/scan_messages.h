#pragma once

#include <string_view>

#include "protocol/protocol_types.h"

namespace qmk {

// Where the scan's own lines go: straight to the editor, with their message
// type, unfiltered by the log level and without a level prefix.
class ScanMessageSink {
 public:
  virtual ~ScanMessageSink() = default;
  // A window/logMessage line.
  virtual void log(MessageType type, std::string_view text) = 0;
  // A window/showMessage notice.
  virtual void show(MessageType type, std::string_view text) = 0;
};

}  // namespace qmk
