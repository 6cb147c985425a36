// The transposition table and the late-move-reduction tables.
#pragma once

#include "position.h"

namespace tavrel {

struct tt_table {
    u64 count = 0;
    u64 mask = 0;
    int generation = 0;
    void* buckets = nullptr;
};
extern tt_table tt;

void tt_alloc(tt_table& table, int megabytes);
void tt_clear(tt_table& table);
void tt_free(tt_table& table);

}  // namespace tavrel
