// Counters of one search thread; the node total is quiescence nodes plus
// futility prunes plus interior nodes.
#pragma once

#include "bitboard.h"

namespace zelto {

struct SearchStats {
    u64 qnodes;
    u64 futilityPrunes;
    u64 nodes;
    u64 qsearchEntries;
    u64 exactNodes;
    u64 betaCuts;
    u64 upperNodes;
    u64 noMoveNodes;
    u64 ttProbes;
    u64 ttHits;
    u64 ttCuts;
    u64 ttUpdates;
    u64 ttNewSlots;
    u64 ttDisplaced;
    u64 nullNodes;
    u64 iidNodes;
    i32 maxPly;
    u32 nullLevel;
    u32 nullCuts;
    u32 nullTries;
    u32 iidLevel;
    u32 firstMoveCuts;
    u32 alphaRaises;
    u32 reductions;
    u32 reSearches;
    u32 killerHits;
    u32 killerTries;

    u64 total() const { return qnodes + futilityPrunes + nodes; }
    void add(const SearchStats& one);
    void print(u32 ttEntries, double seconds) const;
};

}  // namespace zelto
