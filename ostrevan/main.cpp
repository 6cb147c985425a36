/*
 * Starts the engine, then hands control to the command loop.
 */
#include "uci.h"

int main() {
    ostrevan::engine_startup();
    ostrevan::command_loop();
}
