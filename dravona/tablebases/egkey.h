// The 145 endgames of the tablebases in their fixed order, and the lookup of
// an endgame from the piece lists of a position.
#pragma once

#include <atomic>
#include <cstdio>

#include "tablebases/indexing.h"
#include "tablebases/tb_types.h"

namespace dravona {

constexpr i32 EGKEY_COUNT = 145;

enum : i32 { EG_ON_DISK = 0, EG_IN_MEMORY = 1, EG_BUILT = 2, EG_ABSENT = 4 };

struct egkey_entry {
    i32 id;
    const char* name;     // nullptr in the closing record
    u32 maxindex;
    u32 slices;
    tb_indextopc_fn indextopc;
    tb_pctoindex_fn pctoindex;
    u16* table_w;         // side tables while the endgame is held in memory
    u16* table_b;
    std::FILE* file;      // open tablebase file, under Egtb_lock
    std::atomic<i32> status;
    i32 path_index;
};

extern egkey_entry egkey[EGKEY_COUNT + 1];

// Orders one side's lists by descending piece code (the king stays first).
void sortlists(u32* squares, u8* pieces);
// The endgame of sorted piece lists, White's first.
bool egtb_get_id(const u8* wp, const u8* bp, i32* id);
// Piece lists of an endgame's name: White's king and men, then Black's
// ("kqkr" gives 6 5 and 6 4), each ended by 0.
void strto_pclist(const char* name, u8* wp, u8* bp);
// Exact lower-case name lookup; -1 when absent.
i32 egtb_id_of_name(const char* name);

}  // namespace dravona
