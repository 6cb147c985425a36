#include "tablebases/tb_cache.h"

namespace dravona {

tb_cache dtm_cache;
tb_cache wdl_cache;
tb_drive_counters Drive;

bool tbcache_init(u64, u32) { return false; }
bool tbcache_restart(u64, u32) { return false; }
void tbcache_done() {}
bool dtm_cache_init(u64) { return false; }
bool wdl_cache_init(u64) { return false; }
void tbstats_reset() {}
void tbcache_reset_search_counts() {}

}  // namespace dravona
