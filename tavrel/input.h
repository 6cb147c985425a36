// The command handler as the rest of the engine calls it: the main loop, and
// a running search that must notice "stop", "ponderhit", "isready" and "quit".
#pragma once

namespace tavrel {

// Handles one waiting command, if there is one; never blocks for input.
void uci_poll_input();
// The idle loop's pause between two calls of uci_poll_input: returns as soon
// as input arrives, else after `microseconds`; at once when a command is
// already waiting to be handled. False when the whole pause passed without
// input.
bool wait_for_input(int microseconds);

}  // namespace tavrel
