#pragma once

namespace qmk {

class Backend;
class Router;

// Routes every method the server serves to its handler on `backend`.
void register_handlers(Router& router, Backend& backend);

}  // namespace qmk
