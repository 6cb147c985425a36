/*
 * Turns search progress into text for the console, the log, the xboard and UCI GUIs, kibitz lines
 * and statistics dumps. logthought is the hub: it joins the root move to the child line, records
 * the report in glob_testlog, and, once the depth passes the mute levels, formats the line as SAN
 * or as UCI coordinates before passing it to foutput_thinkline or gui_post. A variation stores its
 * first move at the highest index, so every writer walks it from n down. Writes made of several
 * parts go through xbsnd_block or hold the stream lock, so other output cannot land inside them.
 */
#include "search/thinking.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "board/makemove.h"
#include "board/position.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "board/move_text.h"
#include "base/settings.h"
#include "search/testlog.h"
#include "base/counters.h"
#include "eval/eval_counters.h"
#include "search/iterate.h"
#include "search/root_list.h"
#include "search/score_sheet.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "search/variation.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"

namespace dravona {

// Console width that wrapped think lines are fitted to; at least 40 columns are kept after the
// left margin.
std::atomic<int> Screen_width{75};

namespace {

// Scores beyond plus or minus this are mates; ev2mate_in_n turns them into a move count.
constexpr i32 MATE_BAND = 31700;
constexpr i32 KIND_EXACT = PEA_EXACT, KIND_LOWER = PEA_LOWER, KIND_UPPER = PEA_UPPER;

u64 counter(const global_counters* g, u32 k) { return g->c[k].load(std::memory_order_relaxed); }
// Upper limit on PGN line text, whatever the buffer size.
constexpr std::size_t LINE_BUDGET = 4095;
// Column where line text starts; continuation lines are indented to it.
constexpr int CONSOLE_LEFT = 35;

bool is_mate_score(i32 score) { return score > MATE_BAND || score < -MATE_BAND; }

// Exact scores as "+Mat_n"/"-Mat_n" or pawns; bounds as their marks.
void console_score(char* out, std::size_t size, i32 kind, i32 score) {
    if (kind == KIND_EXACT) {
        if (is_mate_score(score))
            std::snprintf(out, size, "%sMat_%d", score > 0 ? "+" : "-", ev2mate_in_n(score));
        else
            std::snprintf(out, size, "%+.2f", pawnsv(score));
    } else if (kind == KIND_LOWER) {
        std::snprintf(out, size, ":-)");
    } else if (kind == KIND_UPPER) {
        std::snprintf(out, size, ":-(");
    } else {
        std::snprintf(out, size, "   ");
    }
}

// A copy of the position for writing a line: the caller's record stays as
// it was.
struct line_position {
    position_record pos;
    explicit line_position(const position_record* src) {
        position_init(&pos, src->thread_id);
        // The copy's own move stack is saved and put back after mirroring, so moves made while
        // writing the line go onto the copy's stack and position_done releases that one.
        move_stack* own = pos.move_stack;
        position_mirror(src, &pos);
        pos.move_stack = own;
    }
    ~line_position() { position_done(&pos); }
};

u64 tb_hit_count() {
    // Sums the easy WDL, easy DTM and drive hits into one count for the GUIs.
    tb_stats st;
    tbstats_get(&st);
    return tb_count_value(st.wdl_easy_hits) + tb_count_value(st.dtm_easy_hits) +
           tb_count_value(st.drive_hits);
}

}  // namespace

// buf must hold at least 21 characters; callers pass 24.
char* llu2str(u64 n, char* buf) {
    std::sprintf(buf, "%" PRIu64, n);
    return buf;
}

int ev2mate_in_n(i32 score) {
    // Halves the distance from 32101, e.g. 32099 gives 1 and 32095 gives 3.
    if (score > MATE_BAND) return (32101 - score) / 2;
    if (score < -MATE_BAND) return (32101 + score) / 2;
    return -1;
}

// 256 units per pawn, so 384 shows as +1.50.
double pawnsv(i32 score) { return score / 256.0; }

// buf has no size argument and must hold VARIATION_TEXT_SIZE. The walk stops at the first non-move
// code, or when fewer than 8 characters of room remain.
std::size_t soutput_uci_variation(char* buf, const variation* line) {
    std::size_t n = 0;
    buf[0] = 0;
    char mv[MOVE_TEXT_SIZE];
    for (u32 i = line->n; i > 0; --i) {
        const u32 m = line->move[i - 1];
        if (is_nonmove_code(m) || !valid_MOVE(m)) break;
        if (n + 8 >= VARIATION_TEXT_SIZE) break;
        n += static_cast<std::size_t>(std::sprintf(buf + n, "%s ", move_strcoor(mv, m)));
    }
    return n;
}

std::size_t soutput_pgn_variation(const position_record* src, const variation* line, char* buf,
                                  std::size_t size) {
    if (size == 0) return 0;
    // The lambda put clamps n to size - 1, because snprintf returns the length it would have
    // written.
    const std::size_t budget = size - 1 < LINE_BUDGET ? size - 1 : LINE_BUDGET;
    buf[0] = 0;
    std::size_t n = 0;
    line_position copy(src);
    position_record* pos = &copy.pos;
    auto put = [&](const char* fmt, auto... args) {
        const int k = std::snprintf(buf + n, size - n, fmt, args...);
        if (k > 0) n = std::min(n + static_cast<std::size_t>(k), size - 1);
    };
    // Stops once fewer than 15 characters of budget are left, adding "*" if at least 2 remain so a
    // cut line is marked.
    auto full = [&] {
        if (budget - n >= 15) return false;
        if (budget - n >= 2) put("*");
        return true;
    };
    // One move, numbered before White's; false when it is not legal here.
    auto put_move = [&](u32 m) {
        // The move number comes from the ply: ply 0, White to move, gives "1.". Black's moves get
        // no number, even when the line starts with one.
        if (pos->white_to_move) put("%u.", (pos->ply & 0x3FFF) / 2 + 1);
        char san[MOVE_TEXT_SIZE];
        move2SAN(pos, san, m);
        put("%s ", san);
        // The SAN is written before the legality check, so a move that fails verification still
        // appears as the last one written.
        if (!makemove_verify(pos, m)) return false;
        position_hist_flatten(pos);
        return true;
    };
    for (u32 i = line->n; i > 0; --i) {
        if (full()) break;
        const u32 m = line->move[i - 1];
        // A table end marker is expanded into the tables' moves when long output is on; if none
        // are collected, the marker's own text is written instead. The static thread_local buffer
        // lets threads write lines side by side.
        if (m == LINE_END_TB && TB_long_output) {
            // The line goes on with the tables' best moves to the mate.
            static thread_local u32 tb_line[TBPV_MOVES + 1];
            const int k = collect_tbpv(pos, tb_line);
            if (k == 0) put("%s ", nonmove_code(m));
            bool stop = false;
            for (int j = 0; j < k; ++j)
                if ((stop = full()) || !put_move(tb_line[j])) break;
            if (stop) break;
            continue;
        }
        // Non-move codes are written as their text, and the walk goes on.
        if (!valid_MOVE(m)) {
            put("%s ", nonmove_code(m));
            continue;
        }
        if (!put_move(m)) break;
    }
    return n;
}

void foutput_thinkline(std::FILE* f, i32 partial, i32 depth, i32 kind, i32 score, const char* line,
                       double seconds, u64 nodes) {
    char score_text[32], nodes_text[24];
    console_score(score_text, sizeof score_text, kind, score);
    // The colon appears only for exact scores from a finished report; logthought always passes
    // partial as 1.
    const char sep = (kind == KIND_EXACT && !partial) ? ':' : ' ';
    // The line is written piece by piece; holding the stream keeps an answer
    // the command loop prints meanwhile from landing inside it.
    flockfile(f);
    int col = std::fprintf(f, "%10s%4d%c %8.1f %8s  ", llu2str(nodes, nodes_text), depth, sep, seconds,
                           score_text);
    // Pads the prefix out to column 35 so wrapped text lines up.
    for (; col < CONSOLE_LEFT; ++col) std::fputc(' ', f);
    int width = Screen_width - CONSOLE_LEFT;
    if (width < 40) width = 40;
    const char* s = line;
    std::size_t left = std::strlen(s);
    while (left > 0) {
        std::size_t cut = left;
        if (left > static_cast<std::size_t>(width)) {
            cut = static_cast<std::size_t>(width);
            std::size_t blank = 0;
            // Looks back from the width for a blank to break at; a blank at index 0 is not used,
            // and with no blank the text is cut hard at the width.
            for (std::size_t i = cut; i > 1; --i)
                if (s[i - 1] == ' ') {
                    blank = i - 1;
                    break;
                }
            if (blank > 0) cut = blank;
        }
        std::fwrite(s, 1, cut, f);
        s += cut;
        left -= cut;
        // The blank at a break is dropped so the continuation line starts with text.
        if (left > 0 && *s == ' ') {
            ++s;
            --left;
        }
        if (left > 0) std::fprintf(f, "\n%*s", CONSOLE_LEFT, "");
    }
    std::fprintf(f, "\n");
    std::fflush(f);
    funlockfile(f);
}

// negate flips the score to the other side's view before anything is derived from it.
void gui_post(const char* line, i32 score, u64 nodes, i32 depth, i32 kind, u64 tb_hits, i32 negate,
              double seconds) {
    if (negate) score = -score;
    char mate_text[32] = "";
    // xboard wants centipawns: 384 * 100 / 256 = 150.
    i32 xb_score = score * 100 / 256;
    i32 uci_value = xb_score;
    bool mate = false;
    if (is_mate_score(score)) {
        const int n = ev2mate_in_n(score);
        mate = true;
        std::snprintf(mate_text, sizeof mate_text, "%sMate_%d ", score > 0 ? "+" : "-", n);
        // A mate in 3 for the mover becomes 32762 for xboard and "mate 3" for UCI; being mated
        // uses 2n - 32767 and -n.
        xb_score = score > 0 ? 32768 - 2 * n : 2 * n - 32767;
        uci_value = score > 0 ? n : -n;
    }
    const char* suffix = kind == KIND_LOWER ? ":-)" : kind == KIND_UPPER ? ":-(" : "";
    const int mode = GUI_mode;
    if (mode != MODE_XBOARD && mode != MODE_UCI) return;
    char nodes_text[24];
    llu2str(nodes, nodes_text);
    // The report is made whole first and sent in one write: a reply the
    // command loop prints meanwhile cannot split it.
    xbsnd_block([&](std::FILE* f) {
        if (mode == MODE_XBOARD) {
            std::fprintf(f, "%2d %5d %7d %9s %s%s%s", depth, xb_score, static_cast<int>(seconds * 100), nodes_text,
                         line, mate_text, suffix);
            if (tb_hits) std::fprintf(f, " tb=%ld", static_cast<long>(tb_hits));
            std::fprintf(f, "\n");
            return;
        }
        const char* bound = kind == KIND_LOWER ? " lowerbound " : kind == KIND_UPPER ? " upperbound " : " ";
        // The UCI time is in milliseconds, and nps is 0 when no time has passed.
        const int nps = seconds > 0 ? static_cast<int>(static_cast<double>(nodes) / seconds) : 0;
        std::fprintf(f, "info depth %d score %s %d%stime %d nodes %s nps %d", depth, mate ? "mate" : "cp", uci_value,
                     bound, static_cast<int>(seconds * 1000), nodes_text, nps);
        // A line that is only whitespace sends no pv field.
        bool empty = true;
        for (const char* p = line; *p; ++p)
            if (*p != ' ' && *p != '\t' && *p != '\n') empty = false;
        if (empty) std::fprintf(f, "\n");
        else std::fprintf(f, " pv %s\n", line);
        // hashfull is sent in permille.
        std::fprintf(f, "info hashfull %d\n", static_cast<int>(hashfull() * 1000));
        if (tb_hits) std::fprintf(f, "info tbhits %ld\n", static_cast<long>(tb_hits));
        if (mate_text[0] || suffix[0]) std::fprintf(f, "info string %s%s\n", mate_text, suffix);
    });
}

void logthought(i32 kind, const variation* child, position_record* pos, u32 move, i32 score, i32 depth,
                u64 nodes, i32 post, i32 negate) {
    variation* line = variation_calloc(pos->thread_id);
    variation_copy(line, child);
    variation_append(line, move);
    // Every report is logged for the test tools as a non-iteration entry (completed 0), even when
    // it is not shown.
    testlog_add(&glob_testlog, chessclock(), move, 0, static_cast<u32>(kind));
    // Nothing is shown while a root tablebase hit is not being pounced on, or below either depth
    // level.
    const bool reported = !(TB_hit_at_root && !TB_pouncing_state) && depth >= Mutelevel && depth >= Quietlevel;
    if (reported) {
        double seconds = chessclock();
        const i64 rate = NODE_RATE.load();
        // With a set node rate, time is measured in nodes, e.g. 2,000,000 nodes at 1,000,000 per
        // second shows 2.0 s.
        if (NODE_RATE_enabled && rate > 0) seconds = static_cast<double>(nodes) / static_cast<double>(rate);
        static thread_local char text[VARIATION_TEXT_SIZE];
        // The log copy is written in addition to the console or GUI output.
        if (LOG_ON && log_initialized) {
            soutput_pgn_variation(pos, line, text, sizeof text);
            foutput_thinkline(stdlog, 1, depth, kind, score, text, seconds, nodes);
        }
        const int mode = GUI_mode;
        if (mode == MODE_CONSOLE) {
            soutput_pgn_variation(pos, line, text, sizeof text);
            xbsnd_block([&](std::FILE* f) { foutput_thinkline(f, 1, depth, kind, score, text, seconds, nodes); });
        } else {
            // UCI gets coordinate moves, while every other mode gets SAN.
            if (mode == MODE_UCI) soutput_uci_variation(text, line);
            else soutput_pgn_variation(pos, line, text, sizeof text);
            if (post) gui_post(text, score, nodes, depth, kind, tb_hit_count(), negate, seconds);
        }
    }
    // The line is freed to the same thread slot it was taken from.
    variation_free(pos->thread_id, line);
}

void kibitz_thinkline(std::FILE* f, position_record* pos, i32 depth, i32 kind, i32 score,
                      const variation* line, u64 nodes, double seconds) {
    char score_text[32];
    // Exact scores spell out "Mate in n"; bounds reuse the console marks.
    if (kind == KIND_EXACT) {
        if (is_mate_score(score))
            std::snprintf(score_text, sizeof score_text, "%sMate in %d", score > 0 ? "+" : "-", ev2mate_in_n(score));
        else
            std::snprintf(score_text, sizeof score_text, "%+.2f", pawnsv(score));
    } else {
        console_score(score_text, sizeof score_text, kind, score);
    }
    static thread_local char text[VARIATION_TEXT_SIZE];
    soutput_pgn_variation(pos, line, text, sizeof text);
    const double knps = seconds > 0 ? static_cast<double>(nodes) / seconds / 1000 : 0;
    std::fprintf(f, "tellics kibitz score %s depth %d (%.0f knodes/s) %s\n", score_text, depth, knps, text);
    std::fflush(f);
}

void periodic_update(const root_list* roots, u64 centiseconds, u64 nodes) {
    (void)centiseconds;
    char nodes_text[24], mv[MOVE_TEXT_SIZE], line[128];
    const int total = roots->count;
    const int left = total - roots->moves_searched;
    std::snprintf(line, sizeof line, "stat01: %lu %s %d %d %d %s\n",
                  static_cast<unsigned long>(game_clock() * 100), llu2str(nodes, nodes_text),
                  roots->plies_completed + 1, left < 0 ? 0 : left, total, move_convert(mv, roots->current));
    xbsnd_str(line);
}

void fshow_path(std::FILE* f, const position_record* pos) {
    if (pos->undo_top > 0) {
        std::fprintf(f, "==> ");
        char mv[MOVE_TEXT_SIZE];
        // Shows at most the last 64 moves of the path; the undo entry at index 0 is never printed.
        const i32 first = pos->undo_top > 63 ? pos->undo_top - 63 : 1;
        for (i32 i = first; i <= pos->undo_top; ++i)
            std::fprintf(f, "%s   ", move_convert(mv, pos->undo[i].last_move));
    }
    std::fprintf(f, "***\n");
    std::fflush(f);
}

void foutput_search_stats(std::FILE* f, score_sheet* sheet, i32 ply, i32 score,
                          const global_counters* counters, double seconds) {
    const u64 nodes = counter(counters, CNT_NODES);
    const u64 evals = counter(counters, CNT_EVALS);
    const u64 qnodes = counter(counters, CNT_QNODES);
    const double nps = seconds > 0 ? static_cast<double>(nodes) / seconds : 0;
    // Mate-band scores never raise the alert, which also marks the sheet with low_nps.
    if (nps < ALERT_NPS && score > -31700 && score < 31700) {
        std::fprintf(f, "ALERT: nps is too low = %.0f\n", nps);
        std::fprintf(f, "\nPly: %d\n", ply);
        sheet->low_nps = 1;
    }
    const char* dashes = "--------------------------------------------------------------------------";
    char evals_text[24], attempts_text[24];
    std::fprintf(f, "\n%s\n", dashes);
    std::fprintf(f, "Score: %.2f (%d)  Evals: %s  Time: %.1fs  nps: %.0f  Q/all: %.2f\n", pawnsv(score), score,
                 llu2str(evals, evals_text), seconds, nps,
                 nodes ? static_cast<double>(qnodes) / static_cast<double>(nodes) : 0.0);
    const u64 attempts = counter(counters, CNT_TT_PROBES);
    const u64 hits = counter(counters, CNT_TT_HITS);
    const u64 perfect = counter(counters, CNT_TT_CUTS);
    std::fprintf(f, "hashtable ");
    if (attempts)
        std::fprintf(f, "attempts: %s  hits: %4.1f%s  perfect: %4.1f%s\n", llu2str(attempts, attempts_text),
                     100.0 * static_cast<double>(hits) / static_cast<double>(attempts), "%",
                     100.0 * static_cast<double>(perfect) / static_cast<double>(attempts), "%");
    else
        std::fprintf(f, "attempts: 0\n");
    std::fprintf(f, "%s\n\n", dashes);
    std::fflush(f);
}

// Adds into whatever all already holds, so the caller starts it at zero.
void counters_total(global_counters* all) {
    for (u32 t = 0; t < THREAD_SLOTS; ++t) {
        global_counters_accumulate(all, &globc_accum[t]);
        global_counters_accumulate(all, &globc[t]);
    }
}

void foutput_node_stats(std::FILE* f, const global_counters* counters) {
    const char* dashes = "-------------------------------------------------------------------";
    char a[24], b[24], c[24];
    // Missed is attempts minus cutoffs, floored at 0; tree_exp is attempts per cutoff, with 0
    // cutoffs treated as 1.
    auto row = [&](const char* label, u64 nodes, u64 cuts, u64 attempts) {
        const u64 missed = attempts > cuts ? attempts - cuts : 0;
        const double exp = static_cast<double>(attempts) / static_cast<double>(cuts ? cuts : 1);
        std::fprintf(f, "%-6s%14s%14s%14s%12.2f\n", label, llu2str(nodes, a), llu2str(cuts, b), llu2str(missed, c), exp);
    };
    const u64 all = counter(counters, CNT_NODES), q = counter(counters, CNT_QNODES);
    const u64 cuts = counter(counters, CNT_CUTS), tries = counter(counters, CNT_CUT_MOVES);
    const u64 qcuts = counter(counters, CNT_QCUTS), qtries = counter(counters, CNT_QCUT_MOVES);
    std::fprintf(f, "%s\n%-6s%14s%14s%14s%12s\n%s\n", dashes, "", "nodes", "cutoffs", "missed", "tree_exp", dashes);
    // Path nodes are all nodes minus quiescence nodes.
    row("path", all > q ? all - q : 0, cuts, tries);
    row("quies", q, qcuts, qtries);
    row("all", all, cuts + qcuts, tries + qtries);
    std::fprintf(f, "%s\n", dashes);
}

void print_counters_info(std::FILE* f) {
    // The totals are summed into a block of our own: folding the live counts
    // into the accumulated ones here would count them twice, and would race
    // the search's own folding when "stats" comes during a search.
    global_counters all{};
    counters_total(&all);
    char a[24], b[24], c[24];
    const u64 nodes = counter(&all, CNT_NODES);
    const u64 calls = counter(&all, CNT_ATTACKS_REBUILT);
    // The percentage divides by 1 when no nodes were counted.
    std::fprintf(f, "\nSide-to-wait attack calls: %s calls/node: %.3f%%\n", llu2str(calls, a),
                 100.0 * static_cast<double>(calls) / static_cast<double>(nodes ? nodes : 1));
    // The evaluation never stops early on its window: every evaluation is a
    // normal one.
    std::fprintf(f, "Lazy evals = low:%s  cutoff:%s  normal:%s\n", llu2str(0, a), llu2str(0, b),
                 llu2str(counter(&all, CNT_EVALS), c));
    const char* dashes = "-------------------------------------------------------------------";
    std::fprintf(f, "%s\n%18s%14s %14s %14s\n%s\n", dashes, "", "hits", "missed", "efficiency", dashes);
    auto row = [&](const char* label, u64 hits, u64 missed, u64 over) {
        const double eff = over ? static_cast<double>(hits) / static_cast<double>(over) : 0.0;
        std::fprintf(f, "%18s%14s %14s %10.3f\n", label, llu2str(hits, a), llu2str(missed, b), eff);
    };
    // Efficiency here is hits over hits plus misses.
    auto pair = [&](const char* label, u32 hit, u32 miss) {
        const u64 h = counter(&all, hit), m = counter(&all, miss);
        row(label, h, m, h + m);
    };
    // These tables count probes and misses, so hits are probes minus misses, floored at 0, and
    // efficiency is over probes.
    auto probes = [&](const char* label, u32 miss, u32 probe) {
        const u64 p = counter(&all, probe), m = counter(&all, miss);
        row(label, p > m ? p - m : 0, m, p);
    };
    pair("BB cached in eval", CNT_EVAL_BB_CACHED, CNT_EVAL_BB_MISSED);
    pair("Checks Cheap/Exp", CNT_CHECKS_CHEAP, CNT_CHECKS_EXPENSIVE);
    pair("InChecks Cheap/Exp", CNT_INCHECK_CHEAP, CNT_INCHECK_EXPENSIVE);
    pair("Attacks generation", CNT_GEN_ATTACKS_CACHED, CNT_GEN_ATTACKS_BUILT);
    pair("Attacks SEE", CNT_SEE_CACHE_HITS, CNT_SEE_CACHE_MISSES);
    pair("Pawn hash", CNT_PAWN_HITS, CNT_PAWN_MISSES);
    probes("Material hash", CNT_MAT_MISSES, CNT_MAT_PROBES);
    probes("Evaluation hash", CNT_EV_MISSES, CNT_EV_PROBES);
    pair("Make normal moves", CNT_MAKE_NORMAL, CNT_MAKE_SPECIAL);
    std::fprintf(f, "%s\n", dashes);
    std::fflush(f);
}

}  // namespace dravona
