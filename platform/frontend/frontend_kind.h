// Which frontend shows the screen, as the `frontend` setting names it (host_console.h says what
// each one does with the standard streams).
#pragma once

namespace pc {

enum class FrontendKind { automatic, terminal, window, none };

}  // namespace pc
