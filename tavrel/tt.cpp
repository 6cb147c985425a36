#include "tt.h"

namespace tavrel {

tt_table tt;

void tt_alloc(tt_table& table, int) { table.generation = 0; }
void tt_clear(tt_table& table) { table.generation = 0; }
void tt_free(tt_table& table) { table.buckets = nullptr; }

}  // namespace tavrel
