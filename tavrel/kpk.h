// The king-and-pawn-against-king bitbase, built by retrograde analysis.
#pragma once

namespace tavrel {

// Builds the bitbase; later calls do nothing.
void kpk_init();

// 1 when the pawn's side can force a win. The squares are given in the
// bitbase's frame, in which the pawn moves toward rank 1; a pawn on files e-h is
// mirrored onto files a-d here. A pawn off ranks 2-7 reads as no win.
int kpk_probe(int strong_king, int pawn, int weak_king, int weak_to_move);

}  // namespace tavrel
