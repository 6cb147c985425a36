// The tablebases as the rest of the engine sees them: start, restart and stop,
// the search's probe with its score and bound, and the statistics.
#pragma once

#include <cstdio>

#include "board/position.h"
#include "tablebases/tb_types.h"

namespace dravona {

// Counts are kept as two 32-bit halves: count = hi * 2^32 + lo.
struct tb_count {
    u64 lo;
    u64 hi;
};

struct tb_stats {
    tb_count wdl_easy_hits, wdl_hard_prob, wdl_soft_prob;
    u64 wdl_cachesize;
    double wdl_occupancy;
    tb_count dtm_easy_hits, dtm_hard_prob, dtm_soft_prob;
    u64 dtm_cachesize;
    double dtm_occupancy;
    tb_count total_hits, memory_hits, drive_hits, drive_miss, bytes_read;
    u64 files_opened;
    double memory_efficiency;
};

inline u64 tb_count_value(const tb_count& c) { return (c.hi << 32) + c.lo; }

// Start-up, "isready" and "egtpath": starts the prober (or restarts it with the
// current settings), then resets the statistics. A first start writes the
// bytes its tablebase cache took (0 without one) to cache_bytes when given:
// the memory report of the tables above keeps them.
void dtb_begin(u64* cache_bytes = nullptr);
void dtb_end();
void dtb_glue_restart();
bool dtb_glueinitialized();
// Starts the prober on the five path settings; keeps and gives its report.
const char* dtb_glueinit(int report, i32 scheme);
void dtb_glueresetstats();
// "tbuse on": starts the prober when it is not running, then switches the
// tablebases on. The report goes where start-up's goes; the cache's bytes as
// with dtb_begin.
void dtb_use(bool on, u64* cache_bytes = nullptr);
extern char INIT_STRING[4096];

// While it lives the prober reads the uncompressed ".dtb" files that the
// generator writes and the validator reads; the scheme setting comes back at
// its end (the prober keeps the files until its next restart).
struct uncompressed_run {
    i32 saved;
    uncompressed_run();
    ~uncompressed_run();
};

// The console's tablebase tools: build (with the requested cores), validate
// and self test the endgames of up to n men.
bool dtb_glue_buildselect(int n);
bool dtb_glue_confirmselect(int n);
bool dtb_glue_testselect(int n);
extern int DTB_BEGAN;

// The main path: set (an empty text changes nothing), emptied, or filled from
// the first non-empty one of paths 1-4 when empty.
void dtbpath_set(const char* text);
void dtbpath_setempty();
void dtbpath_movetomain();

// The caches at the current TB_cache_size (the memory division calls these).
int dtbcache_glueinit();
void dtbcache_gluedone();

// The position in the prober's form: side 0 White, king first, then the other
// men in ascending square order.
void position_export_list(const position_record* pos, tb_piece_lists* out);

// Whether the tables decide a node of the search. Scores are in the search's
// units (mate 32100 minus plies, a tablebase win 31900); bound 1 exact, 2 lower,
// 3 upper. The side to move is taken from the position.
// The depths from which the search probes with file reads (hard) and from the
// caches only (soft); with more than one core both are raised to the search's
// smallest split depth.
void tb_probe_depths(i32 cores, i32 split_depth_min, i32* hard, i32* soft);
int TB_is_hit(position_record* pos, i32 side_to_move, i32 force_hard, i32 depth, i32 alpha,
              i32 beta, i32* score, i32* bound);
// Hard distance probe: whether someone mates.
int TB_is_winorloss(position_record* pos);

void tbstats_get(tb_stats* out);
void dtbcache_printstats(std::FILE* f);
u64 tb_indexmemory();

}  // namespace dravona
