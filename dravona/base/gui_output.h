// Lines to the GUI: the output lock and the routines that send under it.
#pragma once

#include <cstdio>
#include <functional>

#include "base/types.h"

namespace dravona {

void guioutput_init();
void guioutput_done();

// Writes the text (newline included by the caller) to standard output while
// holding the output lock; a copy goes to the log.
void xbsnd_str(const char* text);
// Sends all that write puts on the stream it is given in one piece under the
// output lock: a text of many lines, or a line written in parts, that no
// line of the other thread may split.
void xbsnd_block(const std::function<void(std::FILE*)>& write);
// printf to the GUI: the whole text formatted first, then written at once
// under the output lock (no cut, no copy in the log). Every print of the
// engine goes out this way or through the routines around it, so that no
// line of one thread lands inside a line of another.
void xbsnd_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Error (reason): text" under the lock; "Error:" without a reason.
void xbsnd_error(const char* reason, const char* text);
// The failure of a command whose table row has this error text.
void command_error(const char* error_text);
// "move %s".
void xbsnd_move(const char* move_text);
// A message for the user in the dialect of the GUI mode (an "info string"
// line in UCI mode, nothing in the adapter mode).
void warn_user(const char* title, const char* text);
// "bestmove <best> [ponder <reply>]" from the moves' coordinate texts;
// "bestmove 0000" without a best move.
void uci_bestmove(const char* best, const char* reply);

}  // namespace dravona
