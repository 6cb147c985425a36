/*
 * Each GUI output entry point, from setup and locking to sending text, moves, errors and best
 * moves, returns at once and does nothing.
 */
#include "interface/gui_output.h"

namespace dravona {

void guioutput_init() {}
void guioutput_done() {}
void guioutput_lock() {}
void guioutput_unlock() {}
void xbsnd_str(const char*) {}
void xbsnd_error(const char*, const char*) {}
void command_error(const char*) {}
void xbsnd_move(const char*) {}
void warn_user(const char*, const char*) {}
void uci_bestmove(u32, u32) {}

}  // namespace dravona
