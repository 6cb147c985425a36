// The static evaluation: per-thread Evaluator with its material table, pawn
// hash and evaluation cache, and the driver that scores a position for the
// side to move in 1/256 pawn.
#pragma once

#include "eval/material.h"
#include "eval/pawns.h"
#include "board/position.h"

namespace pelmoth {

struct EvalCacheEntry {
    u32 keyAndScore;  // upper 16 bits of the key's low half, score in the low 16 bits
    u32 keyHigh;
};

constexpr int EVAL_CACHE_SIZE = 32768;
constexpr int MAX_THREADS = 16;

struct Evaluator {
    Position* position = nullptr;
    PositionState* state = nullptr;
    PackedScore score = 0;
    Bitboard attackedBy[2] = {};
    Bitboard pawnAttacks[2] = {};
    Bitboard kingAttacks[2] = {};
    Bitboard knightAttacks[2] = {};
    Bitboard bishopAttacks[2] = {};
    Bitboard rookAttacks[2] = {};
    Bitboard queenAttacks[2] = {};
    MaterialEntry* materialTable = nullptr;
    MaterialEntry* material = nullptr;
    PawnEntry* pawnEntry = nullptr;
    Bitboard kingZone[2] = {};
    Bitboard threatened[2] = {};
    Bitboard pieceAttacks[2] = {};
    Bitboard mobilityArea[2] = {};
    Bitboard pawnSafe[2] = {};
    i32 kingAttackers[2] = {};
    i32 kingAttackWeight[2] = {};
    u8 queenInZone[2] = {};
    i32 undevelopedMinors[2] = {};
    PawnEntry* pawnTable = nullptr;
    EvalCacheEntry* evalCache = nullptr;
    u64 pawnProbes = 0, pawnHits = 0, evaluations = 0, cacheHits = 0, lazyExits = 0, endgameHits = 0;
};

extern Evaluator evaluators[MAX_THREADS];

void evaluator_init(Evaluator& ev);
// Allocates the missing tables, zero-filled; false (tables left absent) when
// memory runs out.
bool evaluator_alloc_caches(Evaluator& ev);
void evaluator_free_caches(Evaluator& ev);
void evaluator_clear_caches(Evaluator& ev);
void evaluator_clear_cache_entry(Evaluator& ev, u64 key);
bool evaluator_ready(const Evaluator& ev);

// Score for the side to move; alpha and beta bound the lazy exit only.
int evaluate(Evaluator& ev, Position& pos, int alpha, int beta);

// The "eval" command's term table, and the development term it shows.
void print_eval_trace(Evaluator& ev, Position& pos);
void eval_development_trace(Evaluator& ev, u32 colour);
// Asks for the position's cache and pawn-hash lines ahead of an evaluation.
void prefetch_eval_entries(Evaluator& ev, const Position& pos);

// The "eval" command: the score, a check that the colour-flipped position
// scores the same, and the term table (or a note when an endgame function
// decided the score).
void print_eval_report(Evaluator& ev, Position& pos);

// Lets every set-up evaluate its position with thread 0's Evaluator.
void install_setup_evaluation();

// Terms of the full evaluation (eval_terms.cpp), in the order evaluate runs them.
void eval_init_attacks(Evaluator& ev);
void eval_attack_maps(Evaluator& ev, u32 colour);
// Blocked pawns of one colour: (7, 21) each, against that colour.
PackedScore eval_blocked_pawns(const Position& pos, u32 colour);
void eval_mobility_areas(Evaluator& ev);
void eval_knights(Evaluator& ev, u32 colour);
void eval_bishops(Evaluator& ev, u32 colour);
void eval_rooks(Evaluator& ev, u32 colour);
void eval_queens(Evaluator& ev, u32 colour);
void eval_king_safety(Evaluator& ev, u32 colour);
void eval_passed_pawns(Evaluator& ev, u32 colour);
void eval_development(Evaluator& ev, u32 colour);

}  // namespace pelmoth
