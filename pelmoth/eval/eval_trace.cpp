// The term table of the "eval" command: each term per colour, blended by the
// material entry's phase, then the totals and the final and scaled scores.
#include <cstdio>
#include <string>

#include "eval/evaluate.h"
#include "base/score_text.h"
#include "board/setup.h"
#include "board/tables.h"

namespace pelmoth {

namespace {

// Separator printed under the header and again above the total row.
constexpr const char* kRule = "-------------+-------+---------------------+--------------------";

// Accumulates every printed row into per-colour totals; phase is the material entry's phase and is
// passed along with each row and the total.
struct Trace {
    Evaluator& ev;
    int phase;
    PackedScore sum[2] = {0, 0};
    void row(const char* name, PackedScore white, PackedScore black) {
        print_trace_row(phase, name, white, black);
        // Packed scores are added as u32 so that a carry between the two halves wraps with defined
        // unsigned arithmetic instead of overflowing a signed int.
        sum[0] = static_cast<PackedScore>(static_cast<u32>(sum[0]) + static_cast<u32>(white));
        sum[1] = static_cast<PackedScore>(static_cast<u32>(sum[1]) + static_cast<u32>(black));
    }
    // One term per colour on the shared Evaluator, the running score reset in between.
    template <typename Term>
    void term(const char* name, Term t, PackedScore whiteExtra = 0, PackedScore blackExtra = 0) {
        PackedScore part[2];
        for (u32 c = 0; c < 2; ++c) {
            // The eval_* functions add into ev.score, so part[c] holds that colour's term alone.
            ev.score = 0;
            t(c);
            part[c] = ev.score;
        }
        // The extras add what the term function itself does not score, here the piece-square sums
        // from psq_of.
        row(name, part[0] + whiteExtra, part[1] + blackExtra);
    }
};

PackedScore psq_of(const Position& pos, u32 type, u32 colour) {
    return psq_sum(make_piece(type, colour), pos.pieces[make_piece(type, colour)]);
}

// Count times piece_value for pawn through queen; kings add nothing. The sum is kept in u32 for
// the same wrap reason as Trace::row.
PackedScore material_of(const Position& pos, u32 colour) {
    u32 sum = 0;
    for (u32 type = PAWN; type <= QUEEN; ++type)
        sum += static_cast<u32>(pos.count[make_piece(type, colour)]) * static_cast<u32>(piece_value[make_piece(type, colour)]);
    return static_cast<PackedScore>(sum);
}

}  // namespace

void eval_development_trace(Evaluator& ev, u32 colour) { eval_development(ev, colour); }

void print_eval_trace(Evaluator& ev, Position& pos) {
    PositionState& st = *pos.state;
    // Saved here and written back at the end, so whatever the term functions do to the flags does
    // not outlast the trace.
    const u32 savedFlags = st.flags;
    ev.position = &pos;
    ev.state = &st;
    MaterialEntry& me = *probe_material(pos, ev.materialTable);
    ev.material = &me;
    u8 scale[2] = {me.scaleWhite, me.scaleBlack};
    // The endgame function runs only for the scale factors it may lower; its score is discarded,
    // so the table shows the full terms even where evaluate would stop at the function.
    if (me.function) {
        int ignored = 0;
        me.function(pos, me, ignored, scale);
    }
    Trace tr{ev, me.phase};
    std::printf("             | Score | White     Mg     Eg | Black     Mg     Eg\n%s\n", kRule);
    tr.row("material", material_of(pos, WHITE), material_of(pos, BLACK));
    // Material of both sides, kept so the bonus line can take it out of the imbalance.
    const PackedScore material = tr.sum[0] + tr.sum[1];
    // Pawn structure is computed per colour here rather than read from the pawn hash, so each
    // colour gets its own share in the row.
    PawnEntry structure[2] = {};
    eval_pawn_structure(pos, WHITE, structure[0]);
    eval_pawn_structure(pos, BLACK, structure[1]);
    tr.row("pawn", structure[0].score + eval_blocked_pawns(pos, WHITE) + psq_of(pos, PAWN, WHITE),
           structure[1].score + eval_blocked_pawns(pos, BLACK) + psq_of(pos, PAWN, BLACK));
    // The hashed entry is still set, at the same point as in full_terms; the passedFiles check
    // below reads it.
    ev.pawnEntry = probe_pawn_hash(pos, ev.pawnTable);
    eval_init_attacks(ev);
    eval_attack_maps(ev, WHITE);
    eval_attack_maps(ev, BLACK);
    eval_mobility_areas(ev);
    tr.term("knight", [&](u32 c) { eval_knights(ev, c); }, psq_of(pos, KNIGHT, WHITE), psq_of(pos, KNIGHT, BLACK));
    tr.term("bishop", [&](u32 c) { eval_bishops(ev, c); }, psq_of(pos, BISHOP, WHITE), psq_of(pos, BISHOP, BLACK));
    // Same order as full_terms: each later piece term sees the attacks of the pieces already
    // scored, and st.attacked is filled before king safety.
    for (u32 c = 0; c < 2; ++c) ev.attackedBy[c] |= ev.knightAttacks[c] | ev.bishopAttacks[c];
    tr.term("rook", [&](u32 c) { eval_rooks(ev, c); }, psq_of(pos, ROOK, WHITE), psq_of(pos, ROOK, BLACK));
    for (u32 c = 0; c < 2; ++c) ev.attackedBy[c] |= ev.rookAttacks[c];
    tr.term("queen", [&](u32 c) { eval_queens(ev, c); }, psq_of(pos, QUEEN, WHITE), psq_of(pos, QUEEN, BLACK));
    for (u32 c = 0; c < 2; ++c) {
        ev.attackedBy[c] |= ev.queenAttacks[c] | ev.kingAttacks[c];
        st.attacked[c] = ev.attackedBy[c];
    }
    tr.term("king", [&](u32 c) { eval_king_safety(ev, c); }, psq_of(pos, KING, WHITE), psq_of(pos, KING, BLACK));
    tr.term("passed pawns", [&](u32 c) { eval_passed_pawns(ev, c); });
    tr.term("development", [&](u32 c) { eval_development_trace(ev, c); });
    // Hanging pieces as in late_terms: a side with n ≥ 2 threatened pieces pays (n − 1) × (38,
    // 64); three threatened black pieces give White's row (76, 128).
    const int kw = popcount(ev.threatened[WHITE]), kb = popcount(ev.threatened[BLACK]);
    if (kw >= 2 || kb >= 2) {
        const PackedScore white = kb >= 2 ? static_cast<PackedScore>(static_cast<u32>(kb - 1) * static_cast<u32>(make_score(38, 64))) : 0;
        const PackedScore black = kw >= 2 ? -static_cast<PackedScore>(static_cast<u32>(kw - 1) * static_cast<u32>(make_score(38, 64))) : 0;
        tr.row("hanging pcs", white, black);
    }
    std::printf("%s\n", kRule);
    print_trace_row(tr.phase, "total", tr.sum[0], tr.sum[1]);
    char text[SCORE_TEXT_SIZE];
    const bool pawnsOnly[2] = {pos.count[WHITE] == 0, pos.count[BLACK] == 0};
    const u8* passed = ev.pawnEntry->passedFiles;
    if ((pawnsOnly[WHITE] && passed[BLACK]) || (pawnsOnly[BLACK] && passed[WHITE]))
        std::printf("   pawn race |%6s |\n", format_score_console(0, text));
    // The imbalance is built on the state's material sums, so subtracting the blended material row
    // leaves what it adds beyond them; the line appears only when that is non-zero.
    const int bonus = me.imbalance - blend(material, tr.phase);
    if (bonus) std::printf("  mtrl bonus |%6s |\n", format_score_console(bonus, text));
    const int final = blend(tr.sum[0] + tr.sum[1], tr.phase) + bonus;
    // Share of the middle-game weight: phase 128 gives 100 %, phase 64 gives 50 %.
    const int mg = tr.phase * 100 / 128;
    std::printf(" final score |%6s | (Mg: %3d%% , Eg: %3d%%)\n", format_score_console(final, text), mg, 100 - mg);
    if (scale[0] != 128 || scale[1] != 128) {
        // Same rule as evaluate: a positive score takes White's factor, anything else Black's;
        // final 200 with White's scale 64 prints 100.
        const int scaled = final * (final > 0 ? scale[0] : scale[1]) / 128;
        std::printf("scaled score |%6s | (WS: %3d%% , BS: %3d%%)\n\n\n", format_score_console(scaled, text),
                    scale[0] * 100 / 128, scale[1] * 100 / 128);
    } else {
        std::printf("\n");
    }
    st.flags = savedFlags;
}

void print_eval_report(Evaluator& ev, Position& pos) {
    // Counters reset so that endgameHits below reflects only the two evaluations made here.
    ev.pawnProbes = ev.pawnHits = ev.evaluations = ev.cacheHits = ev.lazyExits = ev.endgameHits = 0;
    char text[SCORE_TEXT_SIZE];
    // The cache entry is cleared so the score is recomputed rather than read back from the
    // evaluation cache; the mirror's entry is cleared for the same reason.
    evaluator_clear_cache_entry(ev, pos.state->key);
    const int v = evaluate(ev, pos, -32767, 32767);
    std::printf("eval = %s\n", format_score_console(v, text));
    // The mirror image is built on a copy: the position and its move history
    // stay exactly as they are.
    Position mirror;
    PositionState mirrorState;
    position_copy(mirror, pos, &mirrorState);
    flip_position(mirror);
    evaluator_clear_cache_entry(ev, mirror.state->key);
    const int flipped = evaluate(ev, mirror, -32767, 32767);
    // The two scores are compared as they stand; on a mismatch both positions get a full term
    // table.
    if (v != flipped) {
        std::printf("Eval assymetry: %d != %d\n", v, flipped);
        std::printf("original: %s\n", fen_of(pos).c_str());
        evaluator_clear_cache_entry(ev, pos.state->key);
        print_eval_trace(ev, pos);
        std::printf("flipped: %s\n", fen_of(mirror).c_str());
        evaluator_clear_cache_entry(ev, mirror.state->key);
        print_eval_trace(ev, mirror);
    } else if (ev.endgameHits) {
        std::printf("evaluated by endgame knowledge\n");
    } else {
        print_eval_trace(ev, pos);
    }
}

void prefetch_eval_entries(Evaluator& ev, const Position& pos) {
    // Runs only with all three tables allocated; the first mask picks the same slot as cache_entry
    // does.
    if (!evaluator_ready(ev)) return;
    __builtin_prefetch(&ev.evalCache[pos.state->key & (EVAL_CACHE_SIZE - 1)], 0, 0);
    const PawnEntry* p = &ev.pawnTable[pos.state->pawnKey & (PAWN_TABLE_SIZE - 1)];
    __builtin_prefetch(p, 0, 0);
    __builtin_prefetch(reinterpret_cast<const char*>(p) + 23, 0, 0);
}

}  // namespace pelmoth
