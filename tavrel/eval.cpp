/*
 * Computes the static evaluation in tenths of a centipawn, each term a packed opening/endgame
 * pair, and returns centipawns for the side to move. eval_init must run first: it fills the
 * material table and the king-safety curve, which eval_tables_init then copies into the derived
 * tables. evaluate checks a small cache; evaluate_uncached then takes a material rule or special
 * evaluator, the pawn-hash entry built by pawn_side, and the per-side piece, passed-pawn and
 * outpost terms. It blends these by phase 0–24, scales the result and adds tempo. side_state
 * carries each side's running sum and attack set, so later passes can see both sides' attacks.
 */
#include "eval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitboard.h"
#include "endgame.h"
#include "geometry.h"
#include "kpk.h"
#include "settings.h"
#include "tt.h"

namespace tavrel {

// White entries hold the square bonus plus the piece's value. Black entries are the negated mirror
// (sq ^ 56) minus the value, so adding the entries of all pieces gives White's score less Black's.
packed_score pst[2][8][64];
// Centipawns, the larger of the two phase values: 105 for a pawn, 390, 400, 620 and 1180 for
// knight, bishop, rook and queen, and 0 for the king.
int eval_piece_value[8];
// Filled by king_safety_curve_init, which must run before eval_tables_init copies it into
// T.king_safety.
int king_safety_curve[100];

packed_score knight_mobility[16];
packed_score bishop_mobility[16];
packed_score rook_mobility[16];
packed_score queen_mobility[32];
// Indexed by the 8-bit set of files holding pawns, as file_set returns it.
packed_score pawn_islands[256];

// Incremented only by pawn_probe; hits divided by probes gives the pawn hash's hit rate.
u64 pawn_hash_probes = 0;
u64 pawn_hash_hits = 0;

namespace {

// ---- Weights, in 1/10 centipawn, opening and endgame ----

constexpr packed_score P(int opening, int endgame) { return make_packed(opening, endgame); }

// Indexed by piece kind: the pawn's 800 is 80 centipawns in the opening.
constexpr int VALUE_OPENING[8] = {0, 800, 3500, 3600, 5000, 9800, 0, 0};
constexpr int VALUE_ENDGAME[8] = {0, 1050, 3900, 4000, 6200, 11800, 0, 0};

constexpr packed_score W_PAWN_ISLAND = P(-30, -60);
constexpr packed_score W_DOUBLED = P(-50, -80);
constexpr packed_score W_PAWN_COVER = P(10, 10);
constexpr packed_score W_ISOLATED_FACING = P(-35, -35);   // enemy pawns on its file
constexpr packed_score W_ISOLATED_OPEN = P(-140, -170);   // no enemy pawn on its file
constexpr packed_score W_DEFENDED = P(20, 0);
constexpr packed_score W_BACKWARD = P(-35, -45);
constexpr packed_score W_BACKWARD_EXPOSED = P(-60, -84);
// A and B build the candidate-pawn table in eval_tables_init.
constexpr packed_score W_PASSED_RANK_STEP = P(80, 140);   // A
constexpr packed_score W_PASSED_BASE_STEP = P(14, 23);    // B
constexpr packed_score W_BOXED_KING = P(-100, -180);
constexpr packed_score W_CASTLE_KING_SIDE = P(150, 0);
constexpr packed_score W_CASTLE_QUEEN_SIDE = P(60, 0);
constexpr packed_score W_KNIGHT_PAWNS = P(25, 25);
constexpr packed_score W_ROOK_PAWNS = P(-25, -25);
constexpr packed_score W_BISHOP_SAME_COLOUR = P(-20, -20);
constexpr packed_score W_BISHOP_OTHER_COLOUR = P(20, 20);
constexpr packed_score W_ROOK_OPEN = P(180, 180);
constexpr packed_score W_ROOK_HALF_OPEN = P(50, 70);
constexpr packed_score W_ROOK_SEVENTH = P(65, 175);
constexpr packed_score W_ROOK_PAIR = P(-125, -175);
constexpr packed_score W_QUEEN_WITH_ROOK = P(-80, -120);
constexpr packed_score W_BISHOP_PAIR = P(300, 500);
constexpr packed_score W_PAWN_HITS = P(84, 140);
constexpr packed_score W_OUTPOST = P(30, 30);
constexpr packed_score W_BLOCKED = P(36, 115);
constexpr packed_score W_MINOR_BEHIND_PAWN = P(36, 0);
constexpr packed_score W_PASSED_KING_NEAR = P(0, 100);
constexpr packed_score W_PASSED_ROOK_BEHIND = P(50, 300);
constexpr packed_score W_PASSED_OWN_KING = P(0, -48);
constexpr packed_score W_PASSED_ENEMY_KING = P(0, 72);
constexpr packed_score W_PASSED_SUPPORTED = P(20, 40);
// Indexed by path_term in evaluate_passed: 0 when every path square is covered by own attacks,
// down to 3 when contested squares are left uncovered.
constexpr packed_score W_PASSED_PATH[4] = {P(10, 60), P(9, 54), P(8, 48), P(5, 30)};
constexpr packed_score W_PASSED_OWN_FREE = P(1, 4);
constexpr packed_score W_PASSED_BASE = P(45, 35);
constexpr packed_score W_KING_SAFETY = P(5, 0);
constexpr int TEMPO_OPENING = 90, TEMPO_ENDGAME = 20;
// Mobility weights and neutral counts, knight, bishop, rook, queen.
constexpr packed_score W_MOBILITY[4] = {P(42, 36), P(45, 45), P(18, 36), P(15, 22)};
// The mobility count that scores zero, in the same piece order as W_MOBILITY.
constexpr int MOBILITY_NEUTRAL[4] = {9, 7, 8, 14};
constexpr double MOBILITY_CURVE_C = 1.5;
// Piece-square weights by kind (pawn grid, knight, bishop, rook, queen, king).
constexpr packed_score W_PST[8] = {0, P(10, 10), P(30, 12), P(14, 14), P(16, 12), P(14, 14), P(9, 12), 0};

// King attack: counter steps for a piece reaching the ring and per safe check square.
constexpr int RING_KNIGHT = 4, RING_BISHOP = 2, RING_ROOK = 3, RING_QUEEN = 2;
// CHECK_QUEEN_IN_RING replaces CHECK_QUEEN when the queen itself stands on the enemy king's ring.
constexpr int CHECK_KNIGHT = 2, CHECK_BISHOP = 2, CHECK_ROOK = 2, CHECK_QUEEN = 3, CHECK_QUEEN_IN_RING = 5;
// Both are indexed by a pawn's relative rank. SHELTER applies to own pawns before the own king,
// STORM to own pawns in the enemy king's zone. Both are times 10 and go into the opening half
// only.
constexpr int SHELTER[8] = {0, 27, 22, 10, 5, 0, 0, 0};
constexpr int STORM[8] = {6, 0, 0, 6, 13, 45, 0, 0};
// Piece weights of the scaling rules.
constexpr int PIECE_WEIGHT[8] = {0, 0, 24, 28, 40, 72, 0, 0};

// Piece-square base tables, rank 8 first, files a-h, {opening, endgame}.
constexpr int KNIGHT_BASE[64][2] = {
    {-55, -40}, {-3, -3}, {-1, -1}, {0, 0}, {0, 0}, {-1, -1}, {-3, -3}, {-55, -40},
    {-5, -5}, {-1, -1}, {2, 2}, {3, 3}, {3, 3}, {2, 2}, {-1, -1}, {-5, -5},
    {-4, -4}, {0, 0}, {3, 3}, {5, 5}, {5, 5}, {3, 3}, {0, 0}, {-4, -4},
    {-4, -4}, {0, 0}, {3, 3}, {5, 5}, {5, 5}, {3, 3}, {0, 0}, {-4, -4},
    {-5, -5}, {-1, -1}, {2, 2}, {3, 3}, {3, 3}, {2, 2}, {-1, -1}, {-5, -5},
    {-7, -7}, {-3, -3}, {-1, -1}, {0, 0}, {0, 0}, {-1, -1}, {-3, -3}, {-7, -7},
    {-10, -10}, {-7, -7}, {-5, -5}, {-4, -4}, {-4, -4}, {-5, -5}, {-7, -7}, {-10, -10},
    {-15, -15}, {-12, -12}, {-10, -10}, {-9, -9}, {-9, -9}, {-10, -10}, {-12, -12}, {-15, -15},
};
constexpr int BISHOP_BASE[64][2] = {
    {-4, -1}, {-5, -2}, {-5, -2}, {-4, -1}, {-4, -1}, {-5, -2}, {-5, -2}, {-4, -1},
    {-6, -2}, {3, 1}, {5, 2}, {2, 1}, {2, 1}, {5, 2}, {3, 1}, {-6, -2},
    {-7, -2}, {4, 1}, {6, 2}, {5, 2}, {5, 2}, {6, 2}, {4, 1}, {-7, -2},
    {-7, -2}, {0, 0}, {4, 1}, {9, 3}, {9, 3}, {4, 1}, {0, 0}, {-7, -2},
    {-6, -2}, {1, 0}, {5, 2}, {10, 3}, {10, 3}, {5, 2}, {1, 0}, {-6, -2},
    {-6, -2}, {3, 1}, {5, 2}, {4, 1}, {4, 1}, {5, 2}, {3, 1}, {-6, -2},
    {-5, -2}, {2, 1}, {2, 1}, {-1, 0}, {-1, 0}, {2, 1}, {2, 1}, {-5, -2},
    {-3, -1}, {-6, -2}, {-8, -3}, {-9, -3}, {-9, -3}, {-8, -3}, {-6, -2}, {-3, -1},
};
constexpr int KING_BASE[64][2] = {
    {-71, -72}, {-65, -52}, {-87, -40}, {-99, -36}, {-99, -36}, {-87, -40}, {-65, -52}, {-71, -72},
    {-63, -52}, {-57, -32}, {-80, -20}, {-93, -16}, {-93, -16}, {-80, -20}, {-57, -32}, {-63, -52},
    {-56, -40}, {-50, -20}, {-74, -8}, {-88, -4}, {-88, -4}, {-74, -8}, {-50, -20}, {-56, -40},
    {-48, -36}, {-42, -16}, {-67, -4}, {-82, 0}, {-82, 0}, {-67, -4}, {-42, -16}, {-48, -36},
    {-39, -40}, {-33, -20}, {-59, -8}, {-75, -4}, {-75, -4}, {-59, -8}, {-33, -20}, {-39, -40},
    {-30, -52}, {-24, -32}, {-51, -20}, {-68, -16}, {-68, -16}, {-51, -20}, {-24, -32}, {-30, -52},
    {-12, -72}, {-6, -52}, {-35, -40}, {-54, -36}, {-54, -36}, {-35, -40}, {-6, -52}, {-12, -72},
    {-6, -100}, {0, -80}, {-30, -68}, {-50, -64}, {-50, -64}, {-30, -68}, {0, -80}, {-6, -100},
};
// Pawn grid: A by file (endgame), D by file (opening), C by rank 1-8.
constexpr int PAWN_GRID_A[8] = {3, 1, -1, -3, -3, -1, 1, 3};
// Example: a White pawn on e4 gets opening (10 + 2) × 10 + 2 × 10 = 140 and endgame (-3 + 2) × 10
// = -10.
constexpr int PAWN_GRID_D[8] = {-12, -2, 4, 10, 10, 4, -2, -12};
constexpr int PAWN_GRID_C[8] = {0, -1, 0, 2, 4, 6, 6, 0};

// ---- Derived tables ----

// Counts reach past the ranges a game produces only in composed positions (up to
// 48 pawns of one colour, 62 pieces); the count tables cover every count.
constexpr int COUNT_SIZE = 65;

// Each count table holds its weight times the count, so a lookup replaces a multiplication.
// knight_pawns and rook_pawns are offset by five pawns, so eight pawns give 3 times the weight and
// two give -3 times it.
struct term_tables {
    packed_score doubled[COUNT_SIZE], isolated_facing[COUNT_SIZE], isolated_open[COUNT_SIZE];
    packed_score defended[COUNT_SIZE], backward[COUNT_SIZE], backward_exposed[COUNT_SIZE];
    packed_score knight_pawns[COUNT_SIZE], rook_pawns[COUNT_SIZE];
    packed_score bishop_same_colour[COUNT_SIZE], bishop_other_colour[COUNT_SIZE];
    packed_score pawn_hits[COUNT_SIZE], pawn_cover[COUNT_SIZE], outposts[COUNT_SIZE];
    packed_score blocked[COUNT_SIZE], minor_behind_pawn[COUNT_SIZE];
    packed_score king_safety[100];
    // Passed pawns by i = relative rank - 1.
    packed_score passed_base[8], passed_supported[8], passed_path[4][8], passed_own_free[8];
    packed_score passed_own_king[8][8], passed_enemy_king[8][8];
    packed_score candidate[8];   // by relative rank
    // Indexed by phase; phases above 24 read as 24.
    int tempo[64];               // by phase
    packed_score shelter[8], storm[8], open_files[8];
};
term_tables T;

// Per-square geometry.
int king_attack_start[2][64];
// Every square on the whole ranks strictly ahead of sq as colour c moves; from Black's side these
// are the ranks below.
u64 forward_ranks[2][64];
// forward_ranks limited to the neighbouring files.
u64 neighbour_ahead[2][64];
u64 file_mask[64];
// The last-rank square of sq's file that colour c promotes on.
int promotion_square[2][64];

constexpr u64 NOT_FILE_A = ~FILE_A;
constexpr u64 NOT_FILE_H = ~FILE_H;
constexpr u64 DARK_SQUARES = 0xaa55aa55aa55aa55ULL;

// ---- Caches ----

struct eval_cache_entry {
    u64 key;
    i32 score;
};
constexpr int EVAL_CACHE_SIZE = 4096;
// Holds scores for the side to move, as evaluate returns them.
eval_cache_entry eval_cache[EVAL_CACHE_SIZE];

// A power of two, so the low 17 bits of pawn_key choose the slot.
constexpr int PAWN_HASH_SIZE = 131072;
pawn_entry pawn_hash[PAWN_HASH_SIZE];

// ---- Helpers ----

inline packed_score add(packed_score a, packed_score b) { return packed_add(a, b); }
// Both halves are multiplied by n: times(P(-50, -80), 2) is P(-100, -160).
inline packed_score times(packed_score w, int n) { return packed_multiply(w, make_packed(n, n)); }
// Zero-based: 0 on the side's own back rank, 6 on the rank before promotion.
inline int relative_rank(int colour, int sq) { return colour == WHITE ? sq / 8 : 7 - sq / 8; }

// Squares a pawn of `colour` attacks now or after any number of pushes.
u64 pawn_reach(int colour, u64 pawns) { return forward_fill(colour, pawn_attack_set(colour, pawns)); }

// The 8-bit set of files holding a piece of `b`.
int file_set(u64 b) {
    // ORs every rank onto the low byte; pawns on a2 and e4 give 0x11.
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return static_cast<int>(b & 0xff);
}

// Shifting an h-file square left lands on the a-file of the next rank; the file masks drop such
// wraps in both directions.
u64 beside(int sq) { return ((bit(sq) << 1) & NOT_FILE_A) | ((bit(sq) >> 1) & NOT_FILE_H); }

u64 diagonal_attack(int sq, u64 occ) {
    return line_attack(LINE_DIAG_A1H8, sq, occ) | line_attack(LINE_DIAG_A8H1, sq, occ);
}
u64 orthogonal_attack(int sq, u64 occ) { return line_attack(LINE_FILE, sq, occ) | line_attack(LINE_RANK, sq, occ); }

// Halves away from zero.
long long round_div(long long n, long long d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

// A double into int without undefined conversion: NaN reads 0, the rest saturates.
int saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

void build_geometry() {
    static const int START_FIRST[8] = {1, 0, 1, 3, 3, 1, 0, 1};
    static const int START_SECOND[8] = {1, 1, 2, 4, 4, 2, 1, 1};
    static const int START_THIRD[8] = {4, 5, 6, 6, 6, 6, 6, 4};
    // START_FIRST, START_SECOND and START_THIRD give the counter's start on relative ranks 0, 1
    // and 2 by file; every higher rank starts at 8.
    for (int sq = 0; sq < 64; ++sq) {
        const int f = sq % 8, r = sq / 8;
        file_mask[sq] = FILE_A << f;
        u64 side_files = 0;
        if (f > 0) side_files |= FILE_A << (f - 1);
        if (f < 7) side_files |= FILE_A << (f + 1);
        for (int c = 0; c < 2; ++c) {
            u64 ahead = 0;
            for (int rr = 0; rr < 8; ++rr)
                if (c == WHITE ? rr > r : rr < r) ahead |= 0xffULL << (8 * rr);
            forward_ranks[c][sq] = ahead;
            neighbour_ahead[c][sq] = ahead & side_files;
            // 56 + f is the file's rank-8 square and f its rank-1 square.
            promotion_square[c][sq] = c == WHITE ? 56 + f : f;
            const int rel = relative_rank(c, sq);
            king_attack_start[c][sq] = rel == 0   ? START_FIRST[f]
                                       : rel == 1 ? START_SECOND[f]
                                       : rel == 2 ? START_THIRD[f]
                                                  : 8;
        }
    }
}

// h grows with the square root of the count. norm makes h rise by exactly 1 over the unit around
// the neutral count m, so one square there is worth about the full weight. Each entry is weight ×
// h(n) minus weight × h(m), each term truncated. For the knight (m = 9), zero squares give about
// -548 in the opening and nine squares give 0.
void build_mobility(packed_score* table, int entries, int piece) {
    const double m = MOBILITY_NEUTRAL[piece], c = MOBILITY_CURVE_C;
    const double norm = std::sqrt(m + c + 0.5) - std::sqrt(m + c - 0.5);
    auto h = [&](double x) { return (std::sqrt(x + c) - std::sqrt(c)) / norm; };
    const int wo = packed_opening(W_MOBILITY[piece]), we = packed_endgame(W_MOBILITY[piece]);
    for (int n = 0; n < entries; ++n) {
        const int o = static_cast<int>(wo * h(n)) - static_cast<int>(wo * h(m));
        const int e = static_cast<int>(we * h(n)) - static_cast<int>(we * h(m));
        table[n] = make_packed(o, e);
    }
}

// White tables are built first, then mirrored and negated for Black, and only then is material
// added (plus for White, minus for Black), so the two stay exact negatives. Kings get no material.
// A knight on g1 reads (-12, -12) × P(30, 12) + (3500, 3900) = (3140, 3756), and its g8 mirror the
// negative.
void build_pst() {
    std::memset(pst, 0, sizeof pst);
    for (int sq = 0; sq < 64; ++sq) {
        const int f = sq % 8, r = sq / 8;
        const int base = (7 - r) * 8 + f;   // the base tables run from rank 8
        // Pawn entries on ranks 1 and 8 stay 0.
        if (r != 0 && r != 7) {
            int opening = (PAWN_GRID_D[f] + PAWN_GRID_C[r]) * 10;
            const int endgame = (PAWN_GRID_A[f] + PAWN_GRID_C[r]) * 10;
            if (f == 3 || f == 4) opening += PAWN_GRID_C[r] * 10;
            if (f == 2 || f == 5) opening += PAWN_GRID_C[r] * 5;
            if (f == 0 || f == 7) opening -= PAWN_GRID_C[r] * 5;
            pst[WHITE][PAWN][sq] = make_packed(opening, endgame);
        }
        pst[WHITE][KNIGHT][sq] = packed_multiply(P(KNIGHT_BASE[base][0], KNIGHT_BASE[base][1]), W_PST[KNIGHT]);
        pst[WHITE][BISHOP][sq] = packed_multiply(P(BISHOP_BASE[base][0], BISHOP_BASE[base][1]), W_PST[BISHOP]);
        static const int ROOK_HIGH[8] = {-3, 0, 3, 6, 6, 3, 0, -3}, ROOK_LOW[8] = {-4, -1, 2, 5, 5, 2, -1, -4};
        const int rook_opening = r >= 5 ? ROOK_HIGH[f] : ROOK_LOW[f];
        const int rook_endgame = (r == 6 || r == 5) ? 2 : r == 4 ? 1 : 0;
        pst[WHITE][ROOK][sq] = packed_multiply(P(rook_opening, rook_endgame), W_PST[ROOK]);
        // ring is 0 on the edge and 3 on the four centre squares.
        const int ring = std::min(std::min(f, 7 - f), std::min(r, 7 - r));
        static const int QUEEN_RING[4] = {-6, 0, 5, 9};
        pst[WHITE][QUEEN][sq] = packed_multiply(P(QUEEN_RING[ring], QUEEN_RING[ring]), W_PST[QUEEN]);
        pst[WHITE][KING][sq] = packed_multiply(P(KING_BASE[base][0], KING_BASE[base][1]), W_PST[KING]);
    }
    for (int k = PAWN; k <= KING; ++k)
        for (int sq = 0; sq < 64; ++sq) pst[BLACK][k][sq ^ 56] = packed_sub(0, pst[WHITE][k][sq]);
    for (int k = PAWN; k <= QUEEN; ++k) {
        const packed_score value = make_packed(VALUE_OPENING[k], VALUE_ENDGAME[k]);
        for (int sq = 0; sq < 64; ++sq) {
            pst[WHITE][k][sq] = packed_add(pst[WHITE][k][sq], value);
            pst[BLACK][k][sq] = packed_sub(pst[BLACK][k][sq], value);
        }
    }
}

// ---- Pawn part ----

packed_score shelter_sum(int us, u64 own_pawns, int king_sq) {
    // Each own pawn in the king's file zone adds the shelter weight of its relative rank, counted
    // twice on the king's own file; a pawn on relative rank 1 there adds 2 × 270.
    packed_score sum = 0;
    for (u64 b = own_pawns & king_file_zone[king_sq]; b; b &= b - 1) {
        const int p = bit_scan_forward(b);
        const packed_score e = T.shelter[relative_rank(us, p)];
        sum = add(sum, e);
        if (p % 8 == king_sq % 8) sum = add(sum, e);   // the king's own file counts twice
    }
    return sum;
}

// Scores one colour's pawn structure from that colour's side and records its passed pawns into
// passed, at most 8, in bit order. pawn_probe zeroes the array first, so a 0 ends the list.
// Doubled pawns are pawns minus occupied files: pawns on a2, a3 and c2 count one.
packed_score pawn_side(const position& pos, int us, u8 passed[8]) {
    const int them = us ^ 1;
    const u64 own = pos.pieces[us][PAWN], enemy = pos.pieces[them][PAWN], pawns = own | enemy;
    const u64 own_attacks = pawn_attack_set(us, own), enemy_attacks = pawn_attack_set(them, enemy);
    const int files = file_set(own);
    packed_score score = add(pawn_islands[files], T.doubled[pop_count(own) - pop_count(static_cast<u64>(files))]);
    score = add(score, T.pawn_cover[pop_count(own_attacks)]);

    int isolated_facing = 0, isolated_open = 0, defended_count = 0, backward = 0, backward_exposed = 0;
    int passed_count = 0;
    for (u64 b = own; b; b &= b - 1) {
        const int s = bit_scan_forward(b);
        const u64 file = file_mask[s];
        u64 side_files = 0;
        if (s % 8 > 0) side_files |= file >> 1;
        if (s % 8 < 7) side_files |= file << 1;
        const bool isolated = !(own & side_files);
        // An isolated pawn counts as facing when an enemy pawn stands anywhere on its file,
        // otherwise as open.
        if (isolated) ++(enemy & file ? isolated_facing : isolated_open);
        const bool defended = (own_attacks & bit(s)) || (own & beside(s));
        defended_count += defended;
        const int stop = us == WHITE ? s + 8 : s - 8;
        // A pawn is tested as backward when it is neither isolated nor defended and has no own
        // pawn on a neighbouring file behind it. It counts as backward when its stop square holds
        // any pawn or is hit by an enemy pawn. It counts as exposed when that square is hit, no
        // enemy pawn stands on it or further up the file, and no own pawn stands further up.
        if (!isolated && !defended && !(own & side_files & forward_ranks[them][s])) {
            const u64 stop_bit = bit(stop), beyond = forward_ranks[us][stop] & file;
            if ((stop_bit & pawns) || (stop_bit & enemy_attacks)) ++backward;
            if ((stop_bit & enemy_attacks) && !(enemy & (stop_bit | beyond)) && !(own & beyond)) ++backward_exposed;
        }
        // Any pawn ahead on the file rules out both a passed and a candidate pawn.
        if (pawns & forward_ranks[us][s] & file) continue;
        const u64 attackers_ahead = enemy & neighbour_ahead[us][s];
        if (!attackers_ahead) {
            if (passed_count < 8) passed[passed_count++] = static_cast<u8>(s);
        } else if (defended && pop_count(attackers_ahead) <= 1) {
            score = add(score, T.candidate[relative_rank(us, s)]);
        }
    }
    score = add(score, T.isolated_facing[isolated_facing]);
    score = add(score, T.isolated_open[isolated_open]);
    score = add(score, T.defended[defended_count]);
    score = add(score, T.backward[backward]);
    score = add(score, T.backward_exposed[backward_exposed]);

    // Shelter before the own king; from e1/e8 the better of it and the g-file's.
    const int king = bit_scan_forward(pos.pieces[us][KING]);
    packed_score shelter = shelter_sum(us, own, king);
    // From e1 or e8 the g-file shelter is taken instead when its opening half is larger.
    if (king == (us == WHITE ? 4 : 60)) {
        const packed_score castled = shelter_sum(us, own, us == WHITE ? 6 : 62);
        if (packed_opening(castled) > packed_opening(shelter)) shelter = castled;
    }
    score = add(score, shelter);

    // Storm against the enemy king's files.
    const u64 zone = king_file_zone[bit_scan_forward(pos.pieces[them][KING])];
    for (u64 b = own & zone; b; b &= b - 1) score = add(score, T.storm[relative_rank(us, bit_scan_forward(b))]);
    // T.open_files gives 180 when no file of the enemy king's zone holds an own pawn, and 60 less
    // for each file that does.
    score = add(score, T.open_files[pop_count(static_cast<u64>(file_set(own & zone)))]);

    // The king counts as boxed when it is on its back rank and every square in front of it within
    // its reach holds an own pawn.
    if (relative_rank(us, king) == 0) {
        const u64 front = king_attacks[king] & forward_ranks[us][king];
        if ((front & own) == front) score = add(score, W_BOXED_KING);
    }
    return score;
}

// ---- Pieces ----

struct side_state {
    packed_score sum = 0;
    u64 attacks = 0;   // squares attacked by the side's pawns and pieces (not the king)
    // Sum of PIECE_WEIGHT over the side's knights, bishops, rooks and queens.
    int weight = 0;
};

// Adds one side's piece terms to side.sum, ORs their attack sets into side.attacks and sets
// side.weight. King-attack terms count against the enemy king. Pawn attacks come from the caller,
// so both sides share one computation.
void evaluate_pieces(const position& pos, int us, const u64 pawn_attacks[2], side_state& side) {
    const int them = us ^ 1;
    const u64 occ = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];
    const u64 own_pawns = pos.pieces[us][PAWN], enemy_pawns = pos.pieces[them][PAWN];
    const u64 enemy_pawn_attacks = pawn_attacks[them];
    const int k = bit_scan_forward(pos.pieces[them][KING]);
    const u64 ring = king_attacks[k];
    // Mobility squares: those holding no own pawn and not hit by enemy pawns, plus enemy pieces
    // other than pawns, even when they are pawn-defended.
    const u64 area = (~own_pawns & ~enemy_pawn_attacks) | (pos.pieces[them][0] & ~enemy_pawns);
    // Check squares must be free of own pieces and not hit by enemy pawns, unless an enemy piece
    // stands there to be captured.
    const u64 safe = ~pos.pieces[us][0] & (~enemy_pawn_attacks | pos.pieces[them][0]);
    const u64 king_diagonals = diagonal_attack(k, occ), king_lines = orthogonal_attack(k, occ);
    const int pawn_count = pop_count(own_pawns);
    // The counter gathers ring attacks and safe checks, then indexes T.king_safety, clamped at 99.
    int counter = king_attack_start[them][k];
    packed_score sum = side.sum;
    u64 attacks = side.attacks;

    for (u64 b = pos.pieces[us][KNIGHT]; b; b &= b - 1) {
        const int sq = bit_scan_forward(b);
        const u64 t = knight_attacks[sq], mobile = t & area;
        attacks |= t;
        // Forward squares count twice: at most 8 + 4 = 12, within the 16 entries. Bishop, rook and
        // queen counts reach at most 13, 14 and 27, which fit their tables.
        sum = add(sum, knight_mobility[pop_count(mobile) + pop_count(mobile & forward_ranks[us][sq])]);
        sum = add(sum, T.knight_pawns[pawn_count]);
        if (t & ring) counter += RING_KNIGHT;
        counter += CHECK_KNIGHT * pop_count(t & knight_attacks[k] & safe);
    }
    for (u64 b = pos.pieces[us][BISHOP]; b; b &= b - 1) {
        const int sq = bit_scan_forward(b);
        const u64 t = diagonal_attack(sq, occ);
        attacks |= t;
        sum = add(sum, bishop_mobility[pop_count(t & area)]);
        const u64 same_colour = (bit(sq) & DARK_SQUARES) ? DARK_SQUARES : ~DARK_SQUARES;
        const int same = pop_count(own_pawns & same_colour);
        // same counts own pawns on the bishop's square colour; the rest count on the other colour.
        sum = add(sum, add(T.bishop_same_colour[same], T.bishop_other_colour[pawn_count - same]));
        if (t & ring) counter += RING_BISHOP;
        counter += CHECK_BISHOP * pop_count(t & king_diagonals & safe);
    }
    int rooks = 0;
    for (u64 b = pos.pieces[us][ROOK]; b; b &= b - 1) {
        const int sq = bit_scan_forward(b);
        const u64 t = orthogonal_attack(sq, occ);
        attacks |= t;
        ++rooks;
        sum = add(sum, add(rook_mobility[pop_count(t & area)], T.rook_pawns[pawn_count]));
        // A rook on the relative seventh rank scores only while the enemy king is on the eighth.
        if (relative_rank(us, sq) == 6 && relative_rank(us, k) == 7) sum = add(sum, W_ROOK_SEVENTH);
        if (!((own_pawns | enemy_pawns) & file_mask[sq]))
            sum = add(sum, W_ROOK_OPEN);
        else if (!(own_pawns & file_mask[sq]))
            sum = add(sum, W_ROOK_HALF_OPEN);
        if (t & ring) counter += RING_ROOK;
        counter += CHECK_ROOK * pop_count(t & king_lines & safe);
    }
    int queens = 0;
    for (u64 b = pos.pieces[us][QUEEN]; b; b &= b - 1) {
        const int sq = bit_scan_forward(b);
        const u64 t = diagonal_attack(sq, occ) | orthogonal_attack(sq, occ);
        attacks |= t;
        ++queens;
        sum = add(sum, queen_mobility[pop_count(t & area)]);
        if (t & ring) counter += RING_QUEEN;
        const int step = (bit(sq) & ring) ? CHECK_QUEEN_IN_RING : CHECK_QUEEN;
        counter += step * pop_count(t & (king_diagonals | king_lines) & safe);
    }
    if (rooks >= 2) sum = add(sum, W_ROOK_PAIR);
    if (queens && rooks) sum = add(sum, W_QUEEN_WITH_ROOK);
    // Many pieces giving many safe checks can run past the curve: keep its end.
    sum = add(sum, T.king_safety[counter < 99 ? counter : 99]);

    side.weight = 0;
    // Computed after the loops because evaluate_uncached's bishop and scaling rules read the
    // weight.
    for (int kind = KNIGHT; kind <= QUEEN; ++kind) side.weight += PIECE_WEIGHT[kind] * pop_count(pos.pieces[us][kind]);
    side.sum = sum;
    side.attacks = attacks;
}

// Adds passed-pawn terms for us. Its king-proximity and rook-behind terms go to sides[them].sum,
// so both sides' attack sets must be complete before it runs.
void evaluate_passed(const position& pos, int us, const u8 passed[8], side_state sides[2]) {
    const int them = us ^ 1;
    const u64 occ = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];
    const int own_king = bit_scan_forward(pos.pieces[us][KING]);
    const int enemy_king = bit_scan_forward(pos.pieces[them][KING]);
    packed_score& own_sum = sides[us].sum;
    packed_score& enemy_sum = sides[them].sum;
    for (int j = 0; j < 8 && passed[j]; ++j) {
        const int s = passed[j];
        const int i = relative_rank(us, s) - 1;
        own_sum = add(own_sum, T.passed_base[i]);
        // Below relative rank 3 the pawn gets only its base term, where u = 0 anyway.
        if (i < 2) continue;
        const int stop = us == WHITE ? s + 8 : s - 8;
        // passed_own_king is negative and passed_enemy_king positive. Both scale with sqrt(d + 1)
        // - 1 of the king's distance to the stop square, so an own king on the stop square costs
        // nothing.
        own_sum = add(own_sum, T.passed_own_king[i][square_distance(stop, own_king)]);
        const int q = promotion_square[us][s];
        if (square_distance(own_king, q) <= 1) own_sum = add(own_sum, W_PASSED_KING_NEAR);
        if (square_distance(enemy_king, q) <= 1) enemy_sum = add(enemy_sum, W_PASSED_KING_NEAR);
        const u64 behind = forward_ranks[them][s] & file_mask[s];
        if (i >= 3) {
            if (pos.pieces[us][ROOK] & behind) own_sum = add(own_sum, W_PASSED_ROOK_BEHIND);
            if (pos.pieces[them][ROOK] & behind) enemy_sum = add(enemy_sum, W_PASSED_ROOK_BEHIND);
        }
        own_sum = add(own_sum, T.passed_enemy_king[i][square_distance(stop, enemy_king)]);
        // A blocked stop square ends the pawn's terms before the path terms.
        if (occ & bit(stop)) continue;

        const u64 path = forward_ranks[us][s] & file_mask[s];
        u64 contested = path & (pos.pieces[them][0] | sides[them].attacks);
        // An enemy rook or queen straight behind the pawn bears on the whole path.
        const u64 heavy = (pos.pieces[them][ROOK] | pos.pieces[them][QUEEN]) & behind;
        if (heavy) {
            // Behind a White pawn lie lower squares, so the nearest heavy piece is the highest set
            // bit; for Black it is the lowest. With nothing between it and the pawn, it bears on
            // every path square.
            const int nearest = us == WHITE ? 63 - __builtin_clzll(heavy) : bit_scan_forward(heavy);
            if (!(between[nearest][s] & occ)) contested = path;
        }
        const int below = us == WHITE ? s - 8 : s + 8;
        // Supported means an own pawn beside it or directly behind it on the file.
        if (pos.pieces[us][PAWN] & (beside(s) | bit(below))) own_sum = add(own_sum, T.passed_supported[i]);
        const u64 covered = sides[us].attacks;
        int path_term;
        // Example at i = 5 (u = 20): term 0 adds P(200, 1200) and term 3 adds P(100, 600).
        if (!contested)
            path_term = (path & ~covered) == 0 ? 0 : 1;
        else
            path_term = (contested & ~covered) == 0 ? 2 : 3;
        own_sum = add(own_sum, T.passed_path[path_term][i]);
        if (!(path & pos.pieces[us][0])) own_sum = add(own_sum, T.passed_own_free[i]);
    }
}

// Adds outpost, blockade, minor-behind-pawn and bishop-pair terms to one side.
void evaluate_outposts(const position& pos, int us, side_state& side) {
    const int them = us ^ 1;
    const u64 occ = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];
    const u64 enemy_pawns = pos.pieces[them][PAWN], own_pawns = pos.pieces[us][PAWN];
    const u64 minors = pos.pieces[us][KNIGHT] | pos.pieces[us][BISHOP];
    // Holes are squares no enemy pawn attacks now or after any number of pushes.
    const u64 holes = ~pawn_reach(them, enemy_pawns);
    side.sum = add(side.sum, T.outposts[pop_count((minors | pos.pieces[us][ROOK]) & holes)]);
    // Each enemy pawn maps to its front square: count those occupied.
    const u64 enemy_fronts = them == WHITE ? enemy_pawns << 8 : enemy_pawns >> 8;
    // Any piece or pawn of either colour on those front squares counts.
    side.sum = add(side.sum, T.blocked[pop_count(enemy_fronts & occ)]);
    const u64 behind_own = us == WHITE ? own_pawns >> 8 : own_pawns << 8;
    // A minor piece counts when an own pawn stands directly in front of it.
    side.sum = add(side.sum, T.minor_behind_pawn[pop_count(minors & behind_own)]);
    if (pop_count(pos.pieces[us][BISHOP]) >= 2) side.sum = add(side.sum, W_BISHOP_PAIR);
}

}  // namespace

void pawn_hash_clear() {
    for (pawn_entry& e : pawn_hash) e.key = 0;
}

// Returns the slot for pos.pawn_key, rebuilding it on a miss by scoring both colours. A later
// probe landing on the same slot overwrites it, so the reference holds only until then.
const pawn_entry& pawn_probe(const position& pos) {
    ++pawn_hash_probes;
    pawn_entry& e = pawn_hash[pos.pawn_key & (PAWN_HASH_SIZE - 1)];
    if (e.key == pos.pawn_key) {
        ++pawn_hash_hits;
        return e;
    }
    // Zeroed so that each passed list is 0-terminated for evaluate_passed.
    std::memset(e.passed, 0, sizeof e.passed);
    e.score = packed_sub(pawn_side(pos, WHITE, e.passed[WHITE]), pawn_side(pos, BLACK, e.passed[BLACK]));
    e.key = pos.pawn_key;
    return e;
}

// Fills out with the intermediate terms and returns centipawns for the side to move.
int evaluate_uncached(const position& pos, eval_breakdown& out) {
    const int stm = side_to_move(pos);
    out = eval_breakdown{};
    out.from_evaluator = false;
    double scale = 1.0;
    long long bonus = 0;
    if (const material_entry* m = material_probe(pos.material_key)) {
        if (m->evaluator) {
            const int score = m->evaluator(pos);
            out.from_evaluator = true;
            // A special evaluator's White-view score is returned directly, with no tempo, phase
            // blend or scaling.
            out.result = stm == WHITE ? score : -score;
            return out.result;
        }
        scale = m->scale;
        bonus = m->bonus;
    }
    const pawn_entry& pawns = pawn_probe(pos);

    side_state sides[2];
    // Each castling bonus holds while pos.moved has neither the king's start-square bit nor that
    // rook's start-square bit set.
    if (!(pos.moved & (bit(4) | bit(7)))) sides[WHITE].sum = add(sides[WHITE].sum, W_CASTLE_KING_SIDE);
    if (!(pos.moved & (bit(4) | bit(0)))) sides[WHITE].sum = add(sides[WHITE].sum, W_CASTLE_QUEEN_SIDE);
    if (!(pos.moved & (bit(60) | bit(63)))) sides[BLACK].sum = add(sides[BLACK].sum, W_CASTLE_KING_SIDE);
    if (!(pos.moved & (bit(60) | bit(56)))) sides[BLACK].sum = add(sides[BLACK].sum, W_CASTLE_QUEEN_SIDE);

    const u64 pawn_attacks[2] = {pawn_attack_set(WHITE, pos.pieces[WHITE][PAWN]),
                                 pawn_attack_set(BLACK, pos.pieces[BLACK][PAWN])};
    for (int us = WHITE; us <= BLACK; ++us) evaluate_pieces(pos, us, pawn_attacks, sides[us]);
    // Pawn attacks join each attack set only after both sides' pieces are evaluated.
    for (int us = WHITE; us <= BLACK; ++us) {
        sides[us].sum = add(sides[us].sum, T.pawn_hits[pop_count(pawn_attacks[us] & pos.pieces[us ^ 1][0])]);
        sides[us].attacks |= pawn_attacks[us];
    }
    // This pass runs after all attack sets are complete, because it reads both sides' attacks for
    // every pawn.
    for (int us = WHITE; us <= BLACK; ++us) evaluate_passed(pos, us, pawns.passed[us], sides);
    for (int us = WHITE; us <= BLACK; ++us) evaluate_outposts(pos, us, sides[us]);

    const packed_score total = packed_add(packed_sub(add(pawns.score, sides[WHITE].sum), sides[BLACK].sum), pos.pst_sum);
    // The phase is clamped to 0–24: 24 uses only the opening half, 0 only the endgame half. s is
    // 24 times tenths of a centipawn. A material rule's bonus joins s here, before the factors
    // below.
    const int ph = pos.phase < 0 ? 0 : pos.phase > 24 ? 24 : pos.phase;
    long long s = bonus + static_cast<long long>(packed_opening(total)) * ph +
                  static_cast<long long>(packed_endgame(total)) * (24 - ph);
    out.total = total;
    out.blended = s;
    out.weight[WHITE] = sides[WHITE].weight;
    out.weight[BLACK] = sides[BLACK].weight;

    // Opposite-coloured bishops: an odd number each, not all on one colour.
    const int white_pawns = pop_count(pos.pieces[WHITE][PAWN]), black_pawns = pop_count(pos.pieces[BLACK][PAWN]);
    double factor = 1.0;
    // Both sides hold an odd number of bishops, and at least one bishop stands on each square
    // colour.
    if (sides[WHITE].weight % 8 == 4 && sides[BLACK].weight % 8 == 4) {
        const u64 bishops = pos.pieces[WHITE][BISHOP] | pos.pieces[BLACK][BISHOP];
        if ((bishops & DARK_SQUARES) && (bishops & ~DARK_SQUARES)) {
            // With one bishop each and nothing else, each White pawn takes 5/8 of its endgame
            // value off s, 656 for one pawn (about 2.7 centipawns once divided by 24 and 10); each
            // Black pawn adds the same back.
            if (sides[WHITE].weight == 28 && sides[BLACK].weight == 28)
                s = s - (white_pawns * 1050LL * 5) / 8 + (black_pawns * 1050LL * 5) / 8;
            else if (pos.phase < 14)
                factor = 0.9;
        }
    }
    s = static_cast<long long>(static_cast<double>(s) * factor);

    double applied = scale;
    // The default scaling applies only when the material rule's scale is 1.0 or no rule matched;
    // any other rule scale is used as it stands.
    if (scale == 1.0) {
        const int ww = sides[WHITE].weight, bw = sides[BLACK].weight;
        // A weight below 8 means no pieces at all, since the lightest piece weighs 24: pure pawn
        // endings are multiplied by 1.3.
        if (ww < 8 && bw < 8 && white_pawns + black_pawns > 0) {
            applied = 1.3;
        } else if (white_pawns + black_pawns == 0) {
            // Rook against bishop differ by 5 - 3 = 2 and keep a tenth; queen against rook differ
            // by 4 and keep 0.4.
            const int d = ww / 8 > bw / 8 ? ww / 8 - bw / 8 : bw / 8 - ww / 8;
            applied = d <= 2 ? 0.1 : d == 3 ? 0.2 : 0.4;
        } else {
            static const double FEW_PAWNS[5] = {0.4, 0.55, 0.7, 0.8, 0.9};
            // White counts as ahead when s is zero or more. With two pawns that side keeps 0.7 of
            // the score, with none 0.4.
            const int ahead_pawns = s >= 0 ? white_pawns : black_pawns;
            if (ahead_pawns <= 4) applied = FEW_PAWNS[ahead_pawns];
        }
    }
    if (applied != 1.0) s = static_cast<long long>(static_cast<double>(s) * applied);
    out.factor = factor;
    out.scale = applied;
    out.scaled = s;

    // Tempo always favours the side to move.
    out.tempo = T.tempo[ph];
    out.result = eval_final_score(s, out.tempo, stm);
    return out.result;
}

// Example: scaled 2412 rounds to 101 tenths; with tempo 90, White to move gets (191 + 5) / 10 = 19
// and Black to move gets -((11 + 5) / 10) = -1.
int eval_final_score(long long scaled, int tempo, int side) {
    const long long s = round_div(scaled, 24);
    return static_cast<int>(round_div(side == WHITE ? tempo + s : tempo - s, 10));
}

int evaluate(const position& pos) {
    // The slot is pos.key masked by settings.eval_cache_mask and by 4095, so a smaller mask
    // confines the cache to fewer slots.
    eval_cache_entry& e = eval_cache[pos.key & static_cast<u64>(settings.eval_cache_mask) & (EVAL_CACHE_SIZE - 1)];
    if (e.key == pos.key) return e.score;
    eval_breakdown b;
    const int score = evaluate_uncached(pos, b);
    // Special-evaluator scores are not cached.
    if (!b.from_evaluator) {
        e.key = pos.key;
        e.score = score;
    }
    return score;
}

// Example: with millik 250 and multiplier 1000, n = 5 gives x = 1, y = 0.5 and 250. n = 1 is
// always 0, and the curve climbs toward the multiplier as n grows.
void king_safety_curve_init(int millik, int multiplier) {
    king_safety_curve[0] = 0;
    for (int n = 1; n < 100; ++n) {
        const double x = millik / 1000.0 * (n - 1);
        const double y = x / (1 + x);
        // Option values far outside the usual range give no finite curve; saturate.
        king_safety_curve[n] = saturate(std::trunc(multiplier * y * y + 0.5));
    }
}

void eval_tables_init() {
    build_geometry();

    // Each run of adjacent files counts as one island, and only islands beyond the first score.
    // The file set 0b10110011 has 3 runs, giving 2 × P(-30, -60).
    for (int m = 0; m < 256; ++m) {
        int islands = 0;
        for (int f = 0; f < 8; ++f)
            if ((m >> f & 1) && !(f > 0 && (m >> (f - 1) & 1))) ++islands;
        pawn_islands[m] = times(W_PAWN_ISLAND, islands > 1 ? islands - 1 : 0);
    }

    build_mobility(knight_mobility, 16, 0);
    build_mobility(bishop_mobility, 16, 1);
    build_mobility(rook_mobility, 16, 2);
    build_mobility(queen_mobility, 32, 3);

    // King safety counts in the opening half only: 5 times the curve value.
    for (int n = 0; n < 100; ++n) T.king_safety[n] = packed_multiply(W_KING_SAFETY, make_packed(king_safety_curve[n], 0));

    for (int n = 0; n < COUNT_SIZE; ++n) {
        T.doubled[n] = times(W_DOUBLED, n);
        T.isolated_facing[n] = times(W_ISOLATED_FACING, n);
        T.isolated_open[n] = times(W_ISOLATED_OPEN, n);
        T.defended[n] = times(W_DEFENDED, n);
        T.backward[n] = times(W_BACKWARD, n);
        T.backward_exposed[n] = times(W_BACKWARD_EXPOSED, n);
        T.knight_pawns[n] = times(W_KNIGHT_PAWNS, n - 5);
        T.rook_pawns[n] = times(W_ROOK_PAWNS, n - 5);
        T.bishop_same_colour[n] = times(W_BISHOP_SAME_COLOUR, n);
        T.bishop_other_colour[n] = times(W_BISHOP_OTHER_COLOUR, n);
        T.pawn_hits[n] = times(W_PAWN_HITS, n);
        T.pawn_cover[n] = times(W_PAWN_COVER, n);
        T.outposts[n] = times(W_OUTPOST, n);
        T.blocked[n] = times(W_BLOCKED, n);
        T.minor_behind_pawn[n] = times(W_MINOR_BEHIND_PAWN, n);
    }

    // ROOT_STEP[d] is sqrt(d + 1) - 1: 0 at distance 0, exactly 1 at distance 3.
    static const double ROOT_STEP[8] = {0, std::sqrt(2.0) - 1, std::sqrt(3.0) - 1, 1, std::sqrt(5.0) - 1,
                                        std::sqrt(6.0) - 1, std::sqrt(7.0) - 1, std::sqrt(8.0) - 1};
    for (int i = 0; i < 8; ++i) {
        const int u = i * (i - 1);
        // u = i(i - 1) is 0 for the two lowest entries. At i = 4 the base is P(45 × 12, 35 × 17) =
        // P(540, 595).
        T.passed_base[i] = packed_multiply(W_PASSED_BASE, make_packed(u, i * i + 1));
        T.passed_supported[i] = times(W_PASSED_SUPPORTED, i - 1);
        for (int p = 0; p < 4; ++p) T.passed_path[p][i] = times(W_PASSED_PATH[p], u);
        T.passed_own_free[i] = times(W_PASSED_OWN_FREE, u);
        for (int d = 0; d < 8; ++d) {
            // Example at i = 4, d = 3: own is -48 × 12 + 0.5, truncated to -575; enemy is 864.
            const double own = packed_endgame(W_PASSED_OWN_KING) * u * ROOT_STEP[d] + 0.5;
            const double enemy = packed_endgame(W_PASSED_ENEMY_KING) * u * ROOT_STEP[d] + 0.5;
            T.passed_own_king[i][d] = make_packed(0, static_cast<int>(own));
            T.passed_enemy_king[i][d] = make_packed(0, static_cast<int>(enemy));
        }
    }

    const packed_score A = W_PASSED_RANK_STEP, B = W_PASSED_BASE_STEP;
    // Rank r gets three quarters of its base: relative rank 4 has B + 3A = P(254, 443), stored as
    // P(190, 332).
    const packed_score candidate_base[8] = {0, B, B, add(B, A), add(B, times(A, 3)), add(B, times(A, 6)),
                                            add(B, times(A, 10)), 0};
    for (int r = 0; r < 8; ++r)
        T.candidate[r] = make_packed(packed_opening(candidate_base[r]) * 3 / 4, packed_endgame(candidate_base[r]) * 3 / 4);

    // Phase 24 gives 90, 12 gives 55 and 0 gives 20, in tenths of a centipawn.
    for (int p = 0; p < 64; ++p) {
        const int q = p < 24 ? p : 24;
        T.tempo[p] = static_cast<int>((TEMPO_OPENING * q + TEMPO_ENDGAME * (24 - q)) / 24.0 + 0.5);
    }

    for (int r = 0; r < 8; ++r) {
        T.shelter[r] = make_packed(10 * SHELTER[r], 0);
        T.storm[r] = make_packed(10 * STORM[r], 0);
        // 180 for no own-pawn file in the enemy king's zone, falling by 60 per file.
        T.open_files[r] = make_packed(60 * (3 - r), 0);
    }

    build_pst();
    // Run after build_pst, converting tenths to centipawns.
    for (int k = 0; k < 8; ++k) eval_piece_value[k] = std::max(VALUE_OPENING[k], VALUE_ENDGAME[k]) / 10;

    // The pawn hash holds scores built from the previous tables, so it is emptied here along with
    // the transposition table.
    tt_clear(tt);
    pawn_hash_clear();
}

// The king-safety curve must be set before eval_tables_init, which copies it.
void eval_init() {
    endgame_table_init();
    kpk_init();
    king_safety_curve_init(settings.ks_millik, settings.ks_multiplier);
    eval_tables_init();
}

}  // namespace tavrel
