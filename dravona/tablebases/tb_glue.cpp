/*
 * Connects the engine to the tablebase prober. It builds the directory list from the five path
 * settings and starts, restarts or stops the prober and its cache. It also turns a position into
 * the prober's piece lists, maps probe results onto search scores and bounds, and gathers and
 * prints the cache statistics. The shared state is the path list, the kept start report, DTB_BEGAN
 * and the cache flag. The first dtb_begin (or dtb_use) starts the prober through dtb_glueinit and
 * then the cache; later dtb_begin calls only restart; dtb_end closes the cache before the prober.
 */
#include "tablebases/tb_glue.h"

#include <algorithm>
#include <cstring>

#include "base/sysport.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/gui_output.h"
#include "tablebases/tb_build.h"
#include "tablebases/tb_cache.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_validate.h"
#include "tablebases/tb_files.h"
#include "tablebases/tb_paths.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_problems.h"
#include "tablebases/tb_settings.h"

namespace dravona {

// Holds a copy of the prober's start report, cut to the array's size by mystrncpy; a restart
// empties it because it makes no new report.
char INIT_STRING[4096] = "";
// Set by a first start through dtb_begin or dtb_use; it decides whether dtb_begin restarts or
// starts, and whether dtb_end closes the cache.
int DTB_BEGAN = 0;

namespace {

// Owned null-ended list made by tbpaths_init/tbpaths_add; rebuilt by each start or restart and
// freed by dtb_gluedone.
char** Tbpaths = nullptr;
// Tells restart whether the cache has to be restarted too, and makes dtbcache_gluedone do nothing
// the second time.
int Dtbcache_initialized = 0;

// Frees the old list before building the new one; each setting may hold several ";"-separated
// directories, and empty settings add nothing.
void paths_rebuild() {
    tbpaths_done(Tbpaths);
    Tbpaths = tbpaths_init();
    for (const char* p : {tb_path_main, tb_path_A, tb_path_B, tb_path_C, tb_path_D})
        Tbpaths = tbpaths_add(Tbpaths, p);
}

// The start report goes to the log, and to the screen outside the GUI modes.
void report_out(const char* text) {
    if (!text || !*text) return;
    if (LOG_ON.load() && stdlog) {
        std::fputs(text, stdlog);
        std::fflush(stdlog);
    }
    // In the GUI modes the report goes only to the log.
    if (GUI_mode.load() == MODE_CONSOLE) xbsnd_printf("%s", text);
}

void cache_start(u64* cache_bytes) {
    // The && short-circuits: with the cache off, dtbcache_glueinit is never called and 0 bytes are
    // reported; a failed cache start also reports 0.
    const u64 bytes = TB_cache_on.load() && dtbcache_glueinit() ? TB_cache_size.load() : 0;
    if (cache_bytes) *cache_bytes = bytes;
}

// A faulty tablebase file: named on the log and to the user.
void tell_file_problem(const char* text) {
    log_printf("%s\n", text);
    warn_user(nullptr, text);
}

void dtb_gluedone() {
    tb_done();
    tbpaths_done(Tbpaths);
    Tbpaths = nullptr;
}

// Low 32 bits to lo, the rest to hi; for example 0x100000005 gives lo 5, hi 1, and tb_count_value
// puts them back together.
tb_count split(u64 v) { return {v & 0xFFFFFFFFu, v >> 32}; }

}  // namespace

void dtbpath_set(const char* text) {
    if (!text || !*text) return;
    // mystrncpy bounds the copy by TB_PATH_SIZE.
    mystrncpy(tb_path_main, text, TB_PATH_SIZE);
}

void dtbpath_setempty() { tb_path_main[0] = '\0'; }

void dtbpath_movetomain() {
    // A main path already set is kept as it is.
    if (tb_path_main[0]) return;
    for (const char* p : {tb_path_A, tb_path_B, tb_path_C, tb_path_D})
        if (*p) {
            dtbpath_set(p);
            return;
        }
}

const char* dtb_glueinit(int report, i32 scheme) {
    if (dtb_glueinitialized()) tb_done();   // started by a restart before the tablebases were begun
    // The main path is filled before the list is rebuilt, so the rebuilt list sees it.
    dtbpath_movetomain();
    paths_rebuild();
    // The problem sink is set before tb_init, so faulty files met during the start are already
    // logged and shown to the user.
    tb_problems_set_sink(tell_file_problem);
    const char* text = tb_init(report, scheme, Tbpaths);
    // A null report becomes an empty one; callers always get INIT_STRING back, never the prober's
    // own text.
    mystrncpy(INIT_STRING, text ? text : "", sizeof INIT_STRING);
    return INIT_STRING;
}

void dtb_glue_restart() {
    paths_rebuild();
    tb_problems_set_sink(tell_file_problem);
    // A restart reports nothing (0) and uses the current scheme setting.
    tb_restart(0, TB_decoding_scheme.load(), Tbpaths);
    INIT_STRING[0] = '\0';
    // The cache is restarted only after it has been started; otherwise it stays off.
    if (Dtbcache_initialized) tbcache_restart(TB_cache_size.load(), WDL_FRACTION);
}

void dtb_glueresetstats() { tbstats_reset(); }

bool dtb_glueinitialized() { return TB_INITIALIZED.load() != 0; }

void dtb_begin(u64* cache_bytes) {
    if (DTB_BEGAN) {
        dtb_glue_restart();
    } else {
        // A non-zero decoding scheme switches the cache on before anything starts.
        if (TB_decoding_scheme.load() != 0) TB_cache_on.store(1);
        // With the tablebases off nothing starts and DTB_BEGAN stays 0, so the next dtb_begin
        // tries a first start again.
        if (TB_on.load()) {
            report_out(dtb_glueinit(1, TB_decoding_scheme.load()));
            cache_start(cache_bytes);
            DTB_BEGAN = 1;
        }
    }
    // The statistics are reset on every path, including when nothing was started.
    dtb_glueresetstats();
}

void dtb_use(bool on, u64* cache_bytes) {
    // Switching off leaves a running prober as it is and only clears TB_on.
    if (on && !dtb_glueinitialized()) {
        report_out(dtb_glueinit(1, TB_decoding_scheme.load()));
        cache_start(cache_bytes);
        DTB_BEGAN = 1;
    }
    TB_on.store(on ? 1 : 0);
}

bool dtb_glue_buildselect(int n) {
    // At least one CPU is used even when the request gives 0 or less.
    static_TB_cpu_usage.store(std::max(1, Request.cpus.load()));
    return tb_set_build(n);
}

uncompressed_run::uncompressed_run() : saved(TB_decoding_scheme.load()) {
    // Scheme 0 and a restart make the prober reopen its files as uncompressed ones for as long as
    // the object lives.
    TB_decoding_scheme.store(0);
    dtb_glue_restart();
}
uncompressed_run::~uncompressed_run() { TB_decoding_scheme.store(saved); }

bool dtb_glue_confirmselect(int n) { return tb_set_validate(n); }

bool dtb_glue_testselect(int n) { return tb_testselect(n); }

void dtb_end() {
    // Without a begin the cache was never started by this glue, so only a prober started by a
    // restart is stopped.
    if (!DTB_BEGAN) {
        // A restart (the generator, the validator, the option) can start the
        // prober before the tablebases were begun.
        if (dtb_glueinitialized()) dtb_gluedone();
        return;
    }
    // The cache is closed before the prober it serves.
    if (TB_cache_on.load()) dtbcache_gluedone();
    dtb_gluedone();
    DTB_BEGAN = 0;
}

int dtbcache_glueinit() {
    Dtbcache_initialized = 1;
    return tbcache_init(TB_cache_size.load(), WDL_FRACTION) ? 1 : 0;
}

void dtbcache_gluedone() {
    if (!Dtbcache_initialized) return;
    tbcache_done();
    Dtbcache_initialized = 0;
}

// Slot 0 of each side is its king; the other men come from a scan of squares 0 to 63. Each list
// ends with NO_SQ and piece 0, which is the end mark the prober's copy_side reads.
void position_export_list(const position_record* pos, tb_piece_lists* out) {
    out->side = pos->white_to_move ? 0 : 1;
    out->ep = current_undo(*pos).ep_sq;
    out->castling = current_undo(*pos).castling;
    // Counts start at 1 because slot 0 already holds the king.
    u32 n[2] = {1, 1};
    u32* sq[2] = {out->ws, out->bs};
    u8* pc[2] = {out->wp, out->bp};
    for (u32 side = 0; side < 2; ++side) {
        sq[side][0] = pos->pieces[side].king_sq;
        pc[side][0] = KING;
    }
    for (u32 s = 0; s < 64; ++s) {
        u32 b = pos->board[s];
        // Kings are already placed, and kinds above KING are not men for the lists.
        if (!b || piece_kind(b) == KING || piece_kind(b) > KING) continue;
        u32 side = piece_side(b);
        // A side takes at most TB_LIST - 2 men besides its king, so the end mark always fits;
        // further men are left out.
        if (n[side] >= TB_LIST - 1) continue;   // more men than any list can hold
        sq[side][n[side]] = s;
        pc[side][n[side]++] = static_cast<u8>(piece_kind(b));
    }
    for (u32 side = 0; side < 2; ++side) {
        sq[side][n[side]] = NO_SQ;
        pc[side][n[side]] = 0;
    }
}

void tb_probe_depths(i32 cores, i32 split_depth_min, i32* hard, i32* soft) {
    *hard = TB_probing_hard_depth.load(std::memory_order_relaxed);
    *soft = TB_probing_soft_depth.load(std::memory_order_relaxed);
    // With a single core the settings are used unchanged.
    if (cores > 1) {
        *hard = std::max(*hard, split_depth_min);
        *soft = std::max(*soft, split_depth_min);
    }
}

namespace {

constexpr i32 TB_MATE = 32100;
constexpr i32 TB_WIN = 31900;

// Score for the side to move from the result code.
bool score_of(u32 side, tb_info_code info, i32 magnitude, i32* score) {
    if (info == TBI_DRAW) {
        *score = 0;
        return true;
    }
    // Any other code (forbidden, unknown) gives false, and the caller reports no hit.
    if (info != TBI_WMATE && info != TBI_BMATE) return false;
    // The mover mates for WMATE with White (0) to move, or BMATE with Black (1) to move.
    bool mover_mates = (info == TBI_WMATE) == (side == 0);
    *score = mover_mates ? magnitude : -magnitude;
    return true;
}

}  // namespace

int TB_is_hit(position_record* pos, i32, i32 force_hard, i32 depth, i32 alpha, i32 beta,
              i32* score, i32* bound) {
    // A position with more men than TB_pieces_used is never probed.
    if (position_men_count(pos) > static_cast<u32>(TB_pieces_used)) return 0;
    i32 hard, soft;
    tb_probe_depths(Request.cpus.load(), SMP_DEPTH_MIN.load(std::memory_order_relaxed), &hard, &soft);
    tb_piece_lists l;
    position_export_list(pos, &l);
    // Outside this window the search needs an exact mate distance, so a hard distance probe is
    // made instead of a win/draw/loss probe.
    bool inside = alpha >= -TB_WIN && beta <= TB_WIN;
    tb_info_code info;
    if (!inside) {
        u32 plies;
        if (!tb_probe_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info, &plies)) return 0;
        // Example: WMATE in 9 plies with White to move gives 32100 - 9 = 32091, an exact bound;
        // with Black to move it gives -32091.
        if (!score_of(l.side, info, TB_MATE - static_cast<i32>(plies), score)) return 0;
        *bound = 1;
        return 1;
    }
    bool ok;
    // Depth at or above hard (or forced) reads files, depth in [soft, hard) uses the caches only,
    // and below soft there is no probe.
    if (force_hard || depth >= hard)
        ok = tb_probe_WDL_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info);
    else if (depth >= soft)
        ok = tb_probe_WDL_soft(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info);
    else
        return 0;
    if (!ok || !score_of(l.side, info, TB_WIN, score)) return 0;
    *bound = *score == 0 ? 1 : (*score > 0 ? 2 : 3);
    return 1;
}

int TB_is_winorloss(position_record* pos) {
    tb_piece_lists l;
    position_export_list(pos, &l);
    tb_info_code info;
    u32 plies;
    if (!tb_probe_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info, &plies)) return 0;
    // True for a mate by either side; draws and failed probes give 0.
    return info == TBI_WMATE || info == TBI_BMATE;
}

void tbstats_get(tb_stats* out) {
    // The block counts change under the lock while searches probe.
    auto occupancy = [](const tb_cache& c) {
        std::lock_guard<std::mutex> hold(Egtb_lock);
        return c.blocks ? static_cast<double>(c.used) * 100.0 / static_cast<double>(c.blocks) : 0.0;
    };
    // Each counter is loaded on its own while searches keep probing, so the figures may come from
    // slightly different moments.
    u64 wdl_hits = wdl_cache.hits.load(), dtm_hits = dtm_cache.hits.load();
    u64 drive_hits = Drive.hits.load(), drive_miss = Drive.misses.load();
    // Memory hits are the two caches' hits together; the total adds the drive hits.
    u64 memory_hits = wdl_hits + dtm_hits;
    out->wdl_easy_hits = split(wdl_hits);
    out->wdl_hard_prob = split(wdl_cache.hard_probes.load());
    out->wdl_soft_prob = split(wdl_cache.soft_probes.load());
    out->wdl_cachesize = wdl_cache.blocks * WDL_BLOCK_BYTES;
    out->wdl_occupancy = occupancy(wdl_cache);
    out->dtm_easy_hits = split(dtm_hits);
    out->dtm_hard_prob = split(dtm_cache.hard_probes.load());
    out->dtm_soft_prob = split(dtm_cache.soft_probes.load());
    out->dtm_cachesize = dtm_cache.blocks * DTM_BLOCK_BYTES;
    out->dtm_occupancy = occupancy(dtm_cache);
    out->total_hits = split(memory_hits + drive_hits);
    out->memory_hits = split(memory_hits);
    out->drive_hits = split(drive_hits);
    out->drive_miss = split(drive_miss);
    out->bytes_read = split(Bytes_read.load());
    u64 files = 0;
    // Counts the endgames whose file was opened at least once.
    for (const auto& f : eg_was_open) files += f.load() ? 1 : 0;
    out->files_opened = files;
    u64 all = memory_hits + drive_hits + drive_miss;
    // Example: 75 memory hits, 20 drive hits and 5 misses give 75 * 100 / 100 = 75%; with no
    // probes at all it is 0.
    out->memory_efficiency = all ? static_cast<double>(memory_hits) * 100.0 / static_cast<double>(all) : 0.0;
}

void dtbcache_printstats(std::FILE* f) {
    // With both caches off, only a single line is printed.
    if (!dtm_cache.on && !wdl_cache.on) {
        std::fprintf(f, "\nDTB CACHE = OFF\n");
        return;
    }
    tb_stats s;
    tbstats_get(&s);
    // Each count is formatted first, then right-aligned in 11 places after its label.
    auto count = [f](const char* label, u64 v) {
        char num[24];
        std::snprintf(num, sizeof num, "%llu", static_cast<unsigned long long>(v));
        std::fprintf(f, "  %s%11s\n", label, num);
    };
    std::fprintf(f, "\nWDL CACHE STATS\n");
    count("easy hits:       ", tb_count_value(s.wdl_easy_hits));
    count("hard probes:     ", tb_count_value(s.wdl_hard_prob));
    count("soft probes:     ", tb_count_value(s.wdl_soft_prob));
    count("size:            ", s.wdl_cachesize);
    std::fprintf(f, "  occupancy:       %11.1f %c\n", s.wdl_occupancy, '%');
    std::fprintf(f, "\nDTM CACHE STATS\n");
    count("easy hits:       ", tb_count_value(s.dtm_easy_hits));
    count("hard probes:     ", tb_count_value(s.dtm_hard_prob));
    count("soft probes:     ", tb_count_value(s.dtm_soft_prob));
    count("size:            ", s.dtm_cachesize);
    std::fprintf(f, "  occupancy:       %11.1f %c\n", s.dtm_occupancy, '%');
    std::fprintf(f, "\nGENERAL DTB PROBE STATS\n");
    count("total hits:      ", tb_count_value(s.total_hits));
    count("memory hits:     ", tb_count_value(s.memory_hits));
    count("drive hits:      ", tb_count_value(s.drive_hits));
    count("drive misses:    ", tb_count_value(s.drive_miss));
    count("bytes read:      ", tb_count_value(s.bytes_read));
    count("files opened:    ", s.files_opened);
    std::fprintf(f, "  mem. efficiency: %11.1f %c\n", s.memory_efficiency, '%');
    std::fprintf(f, "\n");
}

}  // namespace dravona
