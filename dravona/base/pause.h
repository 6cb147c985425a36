// The xboard pause: the command loop holds the pause lock while "pause"
// lasts, and a search thread that finds the pause flag set waits on it.
#pragma once

namespace dravona {

// Takes the pause lock and raises the pause flag (the command loop).
void pause_hold();
// Lowers the flag and lets the waiting search threads go on.
void pause_release();
// Blocks the calling search thread until the pause is released.
void xb_pause();

}  // namespace dravona
