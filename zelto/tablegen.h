// The generators of the constant tables that are committed as source
// (magic multipliers and Zobrist words). The committed tables are the output
// of tools/gen_tables; a test checks that they still agree.
#pragma once

#include "bitboard.h"

namespace zelto {

// A multiplier that maps every subset of the slider's mask on `sq` to a slot
// of 2^(mask bits) that holds the right attack set; deterministic.
u64 findMagic(int sq, bool bishop);

// The i-th word of the fixed pseudo-random sequence behind the Zobrist keys.
u64 randomWord(int i);

}  // namespace zelto
