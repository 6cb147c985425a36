// Building tablebases by retrograde analysis: every missing endgame of up to
// n men, in table order, written as an uncompressed file into the main path.
#pragma once

#include <atomic>

#include "base/types.h"

namespace dravona {

extern std::atomic<i32> static_TB_cpu_usage;   // worker threads per round

bool tb_set_build(int n);
bool egtb_build(i32 id);
bool egtb_save(i32 id);
bool egtb_present(i32 id);

// Builds every endgame of more than one slice slice by slice, with the
// finished slices in the temporary files, as when whole tables do not fit
// (set by tests; the files are the same either way).
extern bool Force_fslices;
// Closes and deletes the temporary slice files "tempslices-w.dtb" and
// "tempslices-b.dtb" of the working directory.
void fslice_cleanup();

// Value rules of the rounds (exposed for their tests).
bool cannotimprove(u32 side, u32 v, u32 round);
u32 bettercontent(u32 side, u32 a, u32 b);
bool worthreplacing(u32 side, u32 best, u32 old, u32* out);

}  // namespace dravona
