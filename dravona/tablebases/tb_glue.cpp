#include "tablebases/tb_glue.h"

namespace dravona {

u64 RAM_allocated_tbc = 0;

void dtb_begin() {}
void dtb_end() {}
void dtb_glue_restart() {}
bool dtb_glueinitialized() { return false; }
int dtbcache_glueinit() { return 0; }
void dtbcache_gluedone() {}
void position_export_list(const position_record*, tb_piece_lists* out) { *out = {}; }
int TB_is_hit(position_record*, i32, i32, i32, i32, i32, i32*, i32*) { return 0; }
int TB_is_winorloss(position_record*) { return 0; }
void tbstats_get(tb_stats* out) { *out = {}; }
void dtbcache_printstats(std::FILE* f) { std::fputs("\nDTB CACHE = OFF\n", f); }
u64 tb_indexmemory() { return 0; }

}  // namespace dravona
