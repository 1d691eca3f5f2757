#pragma once

#include "protocol/json.h"

namespace qmk {

class Backend;

// "memoryUsedBytes" and "pendingTasks"; null when the probe has no record of
// this process.
Json memory_usage(Backend& backend);

// workspace/executeCommand: the answer of the named command; null for an
// unknown name. Arguments are not read.
Json execute_command(Backend& backend, const Json& params);

}  // namespace qmk
