// Faults of installed tablebase files (a size that does not fit the endgame,
// an unreadable block index, a block that cannot be read or decoded). Each
// endgame's first fault after a start of the prober is told to the user
// once; the probes only see that the endgame is absent.
#pragma once

#include "base/types.h"

namespace dravona {

// Records the fault of the endgame's file (the file name is added in front)
// unless one was recorded since the prober started. Called where the file is
// read: under Egtb_lock, or while no probe runs.
void tb_problem_note(i32 id, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Tells every fault recorded and not yet told. Called without Egtb_lock.
void tb_problems_tell();
// Forgets all faults (the prober starts again).
void tb_problems_reset();

// Where the told lines go; standard error until the engine glue sets its own.
using tb_problem_sink = void (*)(const char* text);
void tb_problems_set_sink(tb_problem_sink sink);

}  // namespace dravona
