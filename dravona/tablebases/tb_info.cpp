/*
 * Shows the user the tablebase result of a position and of each legal move, ranked for the side to
 * move. It also checks the installed tables against the longest_mate_tests table and follows the
 * tables' best moves into a principal variation. Every probe goes through position_export_list and
 * tb_probe_hard. Successors are probed by making each move, probing and unmaking it, so the
 * position comes back as it was given. The test table ends at the row whose name is null.
 */
#include "tablebases/tb_info.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/gui_output.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/move_text.h"
#include "tablebases/posit.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_probe.h"

namespace dravona {

// clang-format off
// Longest White mates of each endgame, White to move. The 4-man positions and
// those of the 5-man endgames built so far were found in generated tables
// (dravona-tblongest); 5-man rows without a position have no tables here to
// take one from, and count as wrong in the self test.
const longest_mate_row longest_mate_tests[] = {
    {"KPK", 28, "8/8/8/1k6/8/8/K5P1/8 w - - 0 1"},
    {"KRK", 16, "8/8/8/8/8/2k5/1R6/K7 w - - 0 1"},
    {"KQK", 10, "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1"},
    {"KPPK", 32, "8/8/8/8/8/1P3k2/1P6/7K w - - 0 1"},
    {"KNNK", 1, "8/8/8/8/8/2N5/8/k1K1N3 w - - 0 1"},
    {"KNPK", 27, "6N1/8/8/8/8/1P3k2/8/5K2 w - - 0 1"},
    {"KBPK", 31, "8/3P4/KBk5/8/8/8/8/8 w - - 0 1"},
    {"KBNK", 33, "8/8/7N/8/8/8/8/K1k1B3 w - - 0 1"},
    {"KBBK", 19, "8/8/8/8/7B/8/3k4/K2B4 w - - 0 1"},
    {"KRPK", 16, "2R5/3k4/3P4/8/8/8/8/K7 w - - 0 1"},
    {"KRNK", 16, "7K/8/8/8/8/3N4/2k5/1R6 w - - 0 1"},
    {"KRBK", 16, "K7/8/8/8/8/3B4/3k4/2R5 w - - 0 1"},
    {"KRRK", 7, "8/8/7K/4R3/8/8/1k6/R7 w - - 0 1"},
    {"KQPK", 10, "8/8/8/2k5/8/3P4/8/5Q1K w - - 0 1"},
    {"KQNK", 9, "7K/7N/8/8/8/2k5/7Q/8 w - - 0 1"},
    {"KQBK", 8, "7K/8/8/8/8/2k5/2B4Q/8 w - - 0 1"},
    {"KQRK", 6, "K7/8/7Q/8/8/3k4/2R5/8 w - - 0 1"},
    {"KQQK", 4, "3Q4/3Q4/8/3K4/8/8/8/2k5 w - - 0 1"},
    {"KPKP", 33, "3K4/8/4p3/8/8/2P5/8/2k5 w - - 0 1"},
    {"KPKN", 29, "5K2/7n/8/6k1/P7/8/8/8 w - - 0 1"},
    {"KPKB", 29, "8/8/7k/8/6K1/7b/1P6/8 w - - 0 1"},
    {"KPKR", 43, "8/5k2/2PK4/5r2/8/8/8/8 w - - 0 1"},
    {"KPKQ", 29, "8/8/7k/8/6K1/7q/1P6/8 w - - 0 1"},
    {"KNKP", 7, "8/8/8/8/8/p7/k7/1NK5 w - - 0 1"},
    {"KNKN", 1, "8/8/8/8/8/8/n1K5/k1N5 w - - 0 1"},
    {"KNKB", 1, "k1K1N3/b7/8/8/8/8/8/8 w - - 0 1"},
    {"KNKR", 1, "k1K5/r2N4/8/8/8/8/8/8 w - - 0 1"},
    {"KBKP", 1, "8/8/8/8/8/8/p7/k1K1B3 w - - 0 1"},
    {"KBKN", 1, "8/8/8/8/8/8/n1K5/k1B5 w - - 0 1"},
    {"KBKB", 1, "8/8/8/8/8/8/b7/k1K1B3 w - - 0 1"},
    {"KRKP", 26, "8/8/6K1/2R5/1p6/1k6/8/8 w - - 0 1"},
    {"KRKN", 40, "8/2R5/8/8/7k/3K4/8/4n3 w - - 0 1"},
    {"KRKB", 29, "8/8/8/8/8/8/8/k1b1KR2 w - - 0 1"},
    {"KRKR", 19, "8/8/8/8/8/1R6/6r1/K1k5 w - - 0 1"},
    {"KRKQ", 19, "K1k5/6q1/1R6/8/8/8/8/8 w - - 0 1"},
    {"KQKP", 28, "3Q4/3K4/8/8/8/3k4/3p4/8 w - - 0 1"},
    {"KQKN", 21, "8/8/8/8/8/2k5/2n5/KQ6 w - - 0 1"},
    {"KQKB", 17, "8/6Q1/8/4b3/3k4/8/8/K7 w - - 0 1"},
    {"KQKR", 35, "8/8/8/8/2r5/8/2k5/K6Q w - - 0 1"},
    {"KQKQ", 13, "8/8/8/8/8/8/8/qk1K2Q1 w - - 0 1"},
    {"KPPPK", 33, ""},
    {"KNPPK", 32, ""},
    {"KNNPK", 28, ""},
    {"KNNNK", 21, ""},
    {"KBPPK", 25, ""},
    {"KBNPK", 33, ""},
    {"KBNNK", 34, "K7/8/8/8/8/8/2NkN3/3B4 w - - 0 1"},
    {"KBBPK", 30, ""},
    {"KBBNK", 33, "8/8/8/8/8/7B/1kB5/N6K w - - 0 1"},
    {"KBBBK", 16, ""},
    {"KRPPK", 15, ""},
    {"KRNPK", 17, ""},
    {"KRNNK", 15, ""},
    {"KRBPK", 16, ""},
    {"KRBNK", 29, "7K/8/8/8/8/B7/RN6/1k6 w - - 0 1"},
    {"KRBBK", 12, ""},
    {"KRRPK", 14, ""},
    {"KRRNK", 10, ""},
    {"KRRBK", 10, ""},
    {"KRRRK", 5, ""},
    {"KQPPK", 9, ""},
    {"KQNPK", 9, ""},
    {"KQNNK", 8, ""},
    {"KQBPK", 9, ""},
    {"KQBNK", 7, "QN6/KB6/8/8/8/8/8/2k5 w - - 0 1"},
    {"KQBBK", 6, ""},
    {"KQRPK", 7, ""},
    {"KQRNK", 5, ""},
    {"KQRBK", 5, ""},
    {"KQRRK", 4, ""},
    {"KQQPK", 4, ""},
    {"KQQNK", 4, ""},
    {"KQQBK", 4, ""},
    {"KQQRK", 4, ""},
    {"KQQQK", 3, "4Q1Q1/8/8/8/7Q/8/8/k3K3 w - - 0 1"},
    {"KPPKP", 127, "8/8/8/8/1p2P3/4P3/1k6/3K4 w - - 0 1"},
    {"KPPKN", 50, ""},
    {"KPPKB", 43, ""},
    {"KPPKR", 54, ""},
    {"KPPKQ", 124, ""},
    {"KNPKP", 57, ""},
    {"KNPKN", 97, ""},
    {"KNPKB", 43, ""},
    {"KNPKR", 44, ""},
    {"KNPKQ", 41, ""},
    {"KNNKP", 115, ""},
    {"KNNKN", 7, ""},
    {"KNNKB", 4, ""},
    {"KNNKR", 3, ""},
    {"KNNKQ", 1, ""},
    {"KBPKP", 67, ""},
    {"KBPKN", 100, ""},
    {"KBPKB", 51, ""},
    {"KBPKR", 45, ""},
    {"KBPKQ", 35, ""},
    {"KBNKP", 104, ""},
    {"KBNKN", 107, "8/8/8/8/8/8/1n5B/2K1N2k w - - 0 1"},
    {"KBNKB", 39, ""},
    {"KBNKR", 36, ""},
    {"KBNKQ", 36, ""},
    {"KBBKP", 74, ""},
    {"KBBKN", 78, ""},
    {"KBBKB", 22, ""},
    {"KBBKR", 23, ""},
    {"KBBKQ", 21, ""},
    {"KRPKP", 56, ""},
    {"KRPKN", 54, ""},
    {"KRPKB", 73, ""},
    {"KRPKR", 74, ""},
    {"KRPKQ", 68, ""},
    {"KRNKP", 29, ""},
    {"KRNKN", 37, ""},
    {"KRNKB", 31, ""},
    {"KRNKR", 37, ""},
    {"KRNKQ", 20, ""},
    {"KRBKP", 28, ""},
    {"KRBKN", 40, ""},
    {"KRBKB", 30, ""},
    {"KRBKR", 65, ""},
    {"KRBKQ", 21, ""},
    {"KRRKP", 33, ""},
    {"KRRKN", 40, ""},
    {"KRRKB", 29, ""},
    {"KRRKR", 31, ""},
    {"KRRKQ", 29, ""},
    {"KQPKP", 105, ""},
    {"KQPKN", 30, ""},
    {"KQPKB", 28, ""},
    {"KQPKR", 37, ""},
    {"KQPKQ", 124, ""},
    {"KQNKP", 30, ""},
    {"KQNKN", 21, ""},
    {"KQNKB", 17, ""},
    {"KQNKR", 38, ""},
    {"KQNKQ", 41, ""},
    {"KQBKP", 32, ""},
    {"KQBKN", 21, ""},
    {"KQBKB", 17, ""},
    {"KQBKR", 40, ""},
    {"KQBKQ", 33, ""},
    {"KQRKP", 40, ""},
    {"KQRKN", 40, ""},
    {"KQRKB", 29, ""},
    {"KQRKR", 34, ""},
    {"KQRKQ", 67, ""},
    {"KQQKP", 22, ""},
    {"KQQKN", 19, ""},
    {"KQQKB", 15, ""},
    {"KQQKR", 35, ""},
    {"KQQKQ", 30, ""},
    {"KPKPP", 43, ""},
    {"KPKNP", 58, ""},
    {"KPKNN", 74, ""},
    {"KPKBP", 51, ""},
    {"KPKBN", 55, ""},
    {"KPKBB", 83, ""},
    {"KPKRP", 103, ""},
    {"KPKRN", 68, ""},
    {"KPKRB", 70, ""},
    {"KPKRR", 50, ""},
    {"KPKQP", 34, ""},
    {"KPKQN", 29, ""},
    {"KPKQB", 24, ""},
    {"KPKQR", 43, ""},
    {"KPKQQ", 13, ""},
    {"KNKPP", 17, ""},
    {"KNKNP", 7, ""},
    {"KNKNN", 1, ""},
    {"KNKBP", 8, ""},
    {"KNKBN", 1, ""},
    {"KNKBB", 1, ""},
    {"KNKRP", 8, ""},
    {"KNKRN", 1, ""},
    {"KNKRB", 1, ""},
    {"KNKRR", 1, ""},
    {"KNKQP", 8, ""},
    {"KNKQN", 1, ""},
    {"KNKQB", 1, ""},
    {"KNKQR", 1, ""},
    {"KBKPP", 4, ""},
    {"KBKNP", 9, ""},
    {"KBKNN", 1, ""},
    {"KBKBP", 3, ""},
    {"KBKBN", 2, ""},
    {"KBKBB", 2, ""},
    {"KBKRP", 2, ""},
    {"KBKRN", 1, ""},
    {"KBKRB", 2, ""},
    {"KBKQP", 2, ""},
    {"KBKQN", 1, ""},
    {"KBKQB", 2, ""},
    {"KRKPP", 40, ""},
    {"KRKNP", 67, ""},
    {"KRKNN", 41, ""},
    {"KRKBP", 39, ""},
    {"KRKBN", 41, ""},
    {"KRKBB", 31, ""},
    {"KRKRP", 33, ""},
    {"KRKRN", 41, ""},
    {"KRKRB", 30, ""},
    {"KRKRR", 20, ""},
    {"KRKQP", 33, ""},
    {"KRKQN", 41, ""},
    {"KRKQB", 30, ""},
    {"KRKQR", 20, ""},
    {"KRKQQ", 19, ""},
    {"KQKPP", 41, ""},
    {"KQKNP", 55, ""},
    {"KQKNN", 72, ""},
    {"KQKBP", 50, ""},
    {"KQKBN", 53, ""},
    {"KQKBB", 81, ""},
    {"KQKRP", 104, ""},
    {"KQKRN", 69, ""},
    {"KQKRB", 70, ""},
    {"KQKRR", 49, ""},
    {"KQKQP", 29, ""},
    {"KQKQN", 24, ""},
    {"KQKQB", 24, ""},
    {"KQKQR", 38, ""},
    {"KQKQQ", 13, "8/8/8/8/8/8/3q4/qk1K2Q1 w - - 0 1"},
    {nullptr, 0, nullptr},
};
// clang-format on

namespace {

// Text for the three results the report names; every other code is shown as "----".
const char* code_word(u32 code) {
    switch (code) {
        case TBI_DRAW: return "DRAW";
        case TBI_WMATE: return "White wins in";
        case TBI_BMATE: return "Black wins in";
        default: return "----";
    }
}

// Hard probe of the position as it stands; castling rights make it fail.
bool probe_position(position_record* pos, u32* code, u32* plies) {
    tb_piece_lists l;
    position_export_list(pos, &l);
    return tb_probe_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, code, plies);
}

// One successor: its move, probed code and plies, and its SAN text.
struct move_result {
    u32 move, code, plies;
    char san[16];
};

// Every legal move with its probed result, in the plain pool's order; false
// after the first successor that could not be probed.
bool probe_successors(position_record* pos, move_result* out, u32* count) {
    // At most 256 results are kept, the size of the array dtb_info passes in.
    u32 list[GEN_MOVES_MAX];
    u32* end = generate_plain(list, pos);
    bool all = true;
    *count = 0;
    for (u32* m = list; m < end && *count < 256; ++m) {
        move_result r{*m, TBI_UNKNOWN, 0, {}};
        // The SAN text is made before the move is made, since it describes the move in pos.
        move2SAN(pos, r.san, *m);
        // A move that makemove_verify refuses is skipped without an unmakemove.
        if (!makemove_verify(pos, *m)) continue;
        if (!probe_position(pos, &r.code, &r.plies)) {
            r.code = TBI_UNKNOWN;
            r.plies = 0;
            all = false;
        }
        unmakemove(pos, *m);
        out[(*count)++] = r;
        // The failed successor is still kept (as unknown) so it is listed, but no later move is
        // probed.
        if (!all) break;
    }
    return all;
}

}  // namespace

// Ranks from White's view first: a draw beats only a Black mate; a White mate beats a draw, a
// Black mate or a slower White mate; a Black mate beats only a faster Black mate (pa > pb). For
// Black (side 1) the answer is inverted.
bool dtb_first_isbetter(u32 side, u32 ca, u32 pa, u32 cb, u32 pb) {
    // Two draws are never better than each other, so the sort leaves equal draws in place.
    if (ca == TBI_DRAW && cb == TBI_DRAW) return false;
    bool r;
    switch (ca) {
        case TBI_DRAW: r = cb == TBI_BMATE; break;
        case TBI_WMATE: r = cb == TBI_DRAW || cb == TBI_BMATE || (cb == TBI_WMATE && pa < pb); break;
        case TBI_BMATE: r = cb == TBI_BMATE && pa > pb; break;
        default: r = false;
    }
    if (side == 1) r = !r;
    // A forbidden result loses to any other; it counts only when both are forbidden. Against a
    // forbidden b, any a is better.
    if (ca == TBI_FORBIDDEN) return cb == TBI_FORBIDDEN ? r : false;
    if (cb == TBI_FORBIDDEN) return true;
    return r;
}

bool dtb_info(position_record* pos, std::FILE* out) {
    u32 code, plies;
    if (!probe_position(pos, &code, &plies)) return false;
    std::fprintf(out, " %s", code_word(code));
    // Moves from plies: (plies + 1) / 2, so 5 plies and 6 plies both show 3 moves.
    if (code == TBI_WMATE || code == TBI_BMATE) std::fprintf(out, "%5u moves", (plies + 1) / 2);
    std::fprintf(out, "\n ----------------------------------\n");

    // The per-thread array matches the 256-move cap of probe_successors.
    static thread_local move_result results[256];
    u32 n;
    bool all = probe_successors(pos, results, &n);
    u32 side = side_to_move(*pos);
    // Exchange sort: after pass i, slot i holds the best remaining move for the mover; n is at
    // most 256.
    for (u32 i = 0; i < n; ++i)
        for (u32 j = i + 1; j < n; ++j)
            if (dtb_first_isbetter(side, results[j].code, results[j].plies, results[i].code,
                                   results[i].plies))
                std::swap(results[i], results[j]);
    for (u32 i = 0; i < n; ++i) {
        const move_result& r = results[i];
        std::fprintf(out, " %-8s", r.san);
        if (r.code != TBI_WMATE && r.code != TBI_BMATE) {
            std::fprintf(out, "%s\n", code_word(r.code));
            continue;
        }
        bool mover_mates = (r.code == TBI_WMATE) == (side == 0);
        // A successor's plies count from the opponent's turn, so one ply is added for the move
        // itself; plies 4 prints "wins in 3 (5 plies)".
        std::fprintf(out, mover_mates ? " wins in %3u (%3u plies)\n" : "loses in %3u (%3u plies)\n",
                     (r.plies + 2) / 2, r.plies + 1);
    }
    // The threat data is marked stale and rebuilt after the successors' make/unmake calls.
    pos->threat_valid = 0;
    update_threat_bb(pos);
    return all;
}

bool dtb_info_text(position_record* pos, std::string* text) {
    char* buf = nullptr;
    std::size_t len = 0;
    // open_memstream gives a growing in-memory FILE; buf and len hold the text once it is closed.
    std::FILE* m = open_memstream(&buf, &len);
    if (!m) return false;
    bool ok = dtb_info(pos, m);
    // Closed before buf is read, so buf and len hold the finished text.
    std::fclose(m);
    if (ok) text->assign(buf, len);
    // The buffer is freed whether or not the report was complete, and text is left unchanged on
    // failure.
    std::free(buf);
    return ok;
}

bool tb_test_longest(int max_men, bool verbose, int* right, int* wrong) {
    *right = *wrong = 0;
    // Only 3 to 5 men are supported; both counts are 0 on refusal.
    if (max_men < 3 || max_men > 5) return false;
    position_record pos;
    position_init(&pos, 0);
    for (const longest_mate_row* row = longest_mate_tests; row->name; ++row) {
        // A name has one letter per man, so "KRK" is a 3-man row and "KBNKN" a 5-man row.
        if (std::strlen(row->name) > static_cast<std::size_t>(max_men)) continue;
        int error = 0;
        position_clear(&pos);
        // Rows with an empty FEN, or one that does not load, count as wrong.
        if (!row->fen[0] || !position_load_FEN(row->fen, &pos, &error)) {
            ++*wrong;
            if (verbose) std::fprintf(stderr, "%s --> internal error in program test\n", row->name);
            continue;
        }
        // The position's derived data and check data are built after the load and before the
        // probe.
        build_allinfo(&pos);
        position_setcheckinfo(&pos);
        u32 code, plies;
        if (!probe_position(&pos, &code, &plies)) {
            ++*wrong;
            if (verbose) std::fprintf(stderr, "%s not found\n", row->name);
        } else if (code == TBI_WMATE && static_cast<i64>(plies) == 2 * row->moves - 1) {
            ++*right;
        } else {
            ++*wrong;
            if (verbose) std::fprintf(stderr, "%s is corrupted\n", row->name);
        }
    }
    position_done(&pos);
    // The return value is true only when no row is wrong.
    return *wrong == 0;
}

bool tb_testselect(int max_men) {
    // Same 3-5 range as tb_test_longest, so an unsupported count prints nothing.
    if (max_men < 3 || max_men > 5) return false;
    xbsnd_printf("\nCHECKING LONGEST MATE POSITIONS FROM TABLEBASES\n");
    int right, wrong;
    bool ok = tb_test_longest(max_men, true, &right, &wrong);
    xbsnd_printf("  %d positions checked, wrong: %d, correct: %d\n", right + wrong, wrong, right);
    // Any wrong row fails the test, and the failure line goes to stderr.
    if (wrong) {
        std::fprintf(stderr, "  tablebases test ----------------------------> FAILED\n");
        return false;
    }
    xbsnd_printf("  tablebases test ----------------------------> PASSED\n");
    return ok;
}

// Fills moves with the tables' best line and returns its length.
int collect_tbpv(position_record* pos, u32* moves) {
    int n = 0;
    // Only a win or loss gives a line; draws and failed probes give 0 moves.
    if (TB_is_winorloss(pos)) {
        posit p;
        position_to_posit(pos, &p);
        u32 m;
        while (n < TBPV_MOVES && bestfromposit_move(&p, &m)) {
            // Each move is made on a copy, so a refused move leaves p as it was and ends the line.
            posit next = p;
            if (!posit_makemove_verify(&next, m)) break;
            p = next;
            moves[n++] = m;
        }
    }
    // The end mark is written even when n is 0, so moves needs room for TBPV_MOVES + 1 entries.
    moves[n] = 0;
    return n;
}

}  // namespace dravona
