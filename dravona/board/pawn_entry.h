// The pawn-structure entry the position record keeps copies of.
#pragma once

#include "base/types.h"

namespace dravona {

// A 64-byte pawn-structure entry: its first word is the key check; the rest
// belongs to the evaluation.
struct pawntab_entry {
    u64 key;
    u64 data[7];
};

}  // namespace dravona
