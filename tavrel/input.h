// The command handler as the rest of the engine calls it: the main loop, and
// a running search that must notice "stop", "ponderhit", "isready" and "quit".
#pragma once

namespace tavrel {

// Handles one waiting command, if there is one; never blocks for input.
void uci_poll_input();

}  // namespace tavrel
