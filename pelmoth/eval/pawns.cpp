/*
 * Scores pawn structure, king shelter and pawn storms, and caches the result per pawn key in a
 * direct-mapped table. probe_pawn_hash picks the slot from the low bits of the key. On a miss it
 * clears the entry, seeds it with a castling-rights term, then calls eval_pawn_structure for White
 * and for Black, which add and subtract their totals in the same entry, and stores each king's
 * shelter penalty. Every per-pawn helper works in a White-oriented View, so Black's pawns run
 * through the same code on a rank-mirrored board.
 */
#include "eval/pawns.h"

#include <cstdlib>
#include <initializer_list>

#include "eval/score_terms.h"

namespace pelmoth {

namespace {

// Everything below is computed for White; Black sees the board turned over
// (ranks mirrored), so that its terms are the same code.
struct View {
    Bitboard ours, theirs;  // pawns, from the side's own point of view
    // King squares in the same mirrored frame as the pawns, so distances to pawn squares need no
    // further flipping.
    int ourKing, theirKing;
};

// Mirrors both sides' pawns and kings with relative_bb and relative_square of the evaluated
// colour, so each side is seen from its own point of view.
View view_of(const Position& pos, u32 colour) {
    const u32 them = colour ^ 1;
    return {relative_bb(colour, pos.pieces[make_piece(PAWN, colour)]), relative_bb(colour, pos.pieces[make_piece(PAWN, them)]),
            relative_square(colour, static_cast<int>(pos.kingSquare[colour])),
            relative_square(colour, static_cast<int>(pos.kingSquare[them]))};
}

const PackedScore kConnected[8] = {S(10, 2), S(12, 3), S(12, 3), S(15, 4), S(15, 4), S(12, 3), S(12, 3), S(10, 2)};
const PackedScore kCandidate[8] = {S(0, 0), S(10, 20), S(10, 20), S(20, 40), S(30, 60), S(50, 100), S(0, 0), S(0, 0)};
const PackedScore kPassedDefended[8] = {S(0, 0), S(0, 0), S(0, 12), S(0, 24), S(0, 36), S(0, 48), S(0, 60), S(0, 0)};
const PackedScore kDuo[8] = {S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(13, 26), S(26, 38), S(51, 77), S(0, 0)};
const PackedScore kKingDistance[8] = {S(0, 0), S(0, 0), S(0, 0), S(0, 2), S(0, 6), S(0, 12), S(0, 20), S(0, 0)};
// Indexed by relative rank, then file, with central squares weighing more. These weights are
// summed into the light- or dark-square pawn counts, and they are doubled for a pawn blocked by an
// enemy pawn.
const u8 kSquareWeight[8][8] = {  // rank 1 first
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 2, 2, 2, 2, 1, 1}, {1, 2, 3, 3, 3, 3, 2, 1}, {1, 2, 3, 5, 5, 3, 2, 1},
    {1, 2, 3, 5, 5, 3, 2, 1}, {1, 2, 3, 3, 3, 3, 2, 1}, {1, 1, 2, 2, 2, 2, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}};
// Row 0 is the shelter file on the king's edge side, row 1 the king's file and row 2 the centre
// side. The column is the relative rank found on that file, with 0 meaning no pawn there; a
// shelter pawn still on rank index 1 costs nothing.
const int kShelter[3][8] = {{77, 0, 13, 38, 51, 64, 64, 64}, {141, 0, 38, 102, 128, 141, 141, 141}, {77, 0, 26, 51, 64, 77, 77, 77}};
const int kStorm[3][8] = {{13, 0, 90, 38, 13, 0, 0, 0}, {26, 0, 128, 51, 26, 0, 0, 0}, {26, 0, 128, 51, 26, 0, 0, 0}};

// Chebyshev distance that allows a target rank beyond the board.
int far_distance(int sq, int file, int rank) {
    // The target rank may be 8, one past the board, when a passer on rank index 6 is measured two
    // ranks ahead, so the distance table cannot be used.
    const int df = std::abs(file_of(sq) - file), dr = std::abs(rank_of(sq) - rank);
    return df > dr ? df : dr;
}

// A pawn is not backward if an own pawn on a neighbouring file stands outside ranks_above_bb of
// its rank, or if it can capture an enemy pawn now. Otherwise its attack squares are walked up a
// rank at a time until one meets a pawn or the set leaves the top of the board. The pawn is
// backward when an enemy pawn stands on the stopping squares or one rank beyond them; a walk that
// runs off the board gives false.
bool backward(const View& v, int s) {
    const int f = file_of(s), r = rank_of(s);
    if (v.ours & adjacent_files_bb(f) & ~ranks_above_bb(r)) return false;
    if (pawn_attacks_bb[WHITE][s] & v.theirs) return false;
    Bitboard b = pawn_attacks_bb[WHITE][s];
    while (b && !(b & (v.ours | v.theirs))) b <<= 8;
    return ((b | b << 8) & v.theirs) != 0;
}

// Only asked of pawns that are not passed. No enemy pawn may be in its front span, and the own
// pawns beside it at or below its rank must be at least as many as the enemy pawns on the
// neighbouring files above it.
bool candidate(const View& v, int s) {
    const int f = file_of(s), r = rank_of(s);
    if (v.theirs & front_span_bb[WHITE][s]) return false;
    return popcount(v.ours & adjacent_files_bb(f) & ~ranks_above_bb(r)) >=
           popcount(v.theirs & adjacent_files_bb(f) & ranks_above_bb(r));
}

// Adds to the rank's base value a bonus when an own pawn guards it from behind (Black's attack
// pattern looks backward in this view), plus duo bonuses and a king-distance term, then records
// the square in passersSeen.
PackedScore passed_score(const View& v, int s, Bitboard& passersSeen) {
    const int f = file_of(s), r = rank_of(s);
    PackedScore score = passed_pawn_value[r];
    if (pawn_attacks_bb[BLACK][s] & v.ours) score += kPassedDefended[r];
    int duos = 0;
    // passersSeen holds only passers scored earlier in the low-to-high walk. So each pair of
    // neighbouring passers is scored once, by its later member, with the duo values of both ranks,
    // and at most two neighbours count.
    for (Bitboard b = passersSeen & adjacent_near_ranks_bb[s]; b && duos < 2; b = pop_lsb(b), ++duos)
        score += kDuo[r] + kDuo[rank_of(lsb(b))];
    if (kKingDistance[r]) {
        // s + 8 is on the board because kKingDistance is non-zero only for rank indexes 3 to 6.
        // Take a passer on rank index 4 with the enemy king 3 squares from its stop square, the
        // own king 1 square from it and 2 from two ranks ahead: n = 18 - 3 - 2 = 13, giving 13
        // times S(0, 6) = S(0, 78).
        const int n = 6 * distance[v.theirKing][s + 8] - 3 * distance[v.ourKing][s + 8] - far_distance(v.ourKing, f, r + 2);
        score += times(n, kKingDistance[r]);
    }
    passersSeen |= square_bb(s);
    return score;
}

// True for a pawn on rank index 5 blocked by an enemy pawn, when an own pawn on a neighbouring
// file stands on rank index 4 and no enemy pawn occupies ranks 5 or 6 of that file or of the next
// file further out.
bool breakthrough(const View& v, int s) {
    const int f = file_of(s);
    if (rank_of(s) != 5 || !(v.theirs & square_bb(s + 8))) return false;
    for (int side : {-1, 1}) {
        const int g = f + side;
        if (g < 0 || g > 7 || !(v.ours & square_bb(make_square(g, 4)))) continue;
        Bitboard files = file_bb(g);
        if (g + side >= 0 && g + side <= 7) files |= file_bb(g + side);
        if (!(v.theirs & files & (rank_bb(5) | rank_bb(6)))) return true;
    }
    return false;
}

}  // namespace

const PackedScore passed_pawn_value[8] = {S(0, 0), S(0, 10), S(0, 20), S(40, 50), S(120, 100), S(240, 170), S(400, 260), S(0, 0)};

// Walks the colour's pawns from the lowest square up, summing packed terms and filling the entry's
// per-colour file masks and square-colour weights. The total then goes into e.score with White's
// sign.
void eval_pawn_structure(const Position& pos, u32 colour, PawnEntry& e) {
    const View v = view_of(pos, colour);
    PackedScore score = 0;
    Bitboard passersSeen = 0;
    u8 files = 0;
    for (Bitboard b = v.ours; b; b = pop_lsb(b)) {
        const int s = lsb(b), f = file_of(s), r = rank_of(s);
        files |= static_cast<u8>(1u << f);
        const bool open = !((v.ours | v.theirs) & front_span_bb[WHITE][s]);
        const bool isolated = !(v.ours & adjacent_files_bb(f));
        const bool doubled = (v.ours & file_bb(f) & ~square_bb(s)) != 0;
        const bool passed = !(v.theirs & passed_pawn_mask_bb[WHITE][s]);
        const bool connected = (v.ours & adjacent_files_bb(f) & (rank_bb(r) | rank_bb(r - 1))) != 0;
        if (connected) score += kConnected[f];
        if (!passed && candidate(v, s)) score += kCandidate[r];
        // Each pawn of a doubled file pays this, so a pair pays twice. An isolated doubled pawn
        // also pays the isolated penalty below.
        if (doubled) {
            score -= open ? S(10, 20) : S(5, 10);
            if (isolated) score -= open ? S(15, 25) : S(5, 10);
        }
        if (isolated) score -= open ? S(38, 51) : S(12, 20);
        if (!passed && !isolated && !connected && backward(v, s)) score -= open ? S(38, 48) : S(24, 24);
        // Only the frontmost pawn of a file is scored as passed and marked in passedFiles.
        if (passed && !(v.ours & front_span_bb[WHITE][s])) {
            e.passedFiles[colour] |= static_cast<u8>(1u << f);
            score += passed_score(v, s, passersSeen);
        }
        if (breakthrough(v, s)) score += S(0, 256);
        // The un-mirrored square, because light and dark squares are told apart on the real board.
        const int actual = colour == WHITE ? s : s ^ 56;
        const int weight = kSquareWeight[r][f] * ((v.theirs & square_bb(s + 8)) ? 2 : 1);
        u8& bucket = (light_squares_bb & square_bb(actual)) ? e.lightSquarePawns[colour] : e.darkSquarePawns[colour];
        bucket = static_cast<u8>(bucket + weight);
    }
    if (files == 0xFF) score -= S(10, 0);
    if (files) score -= times(pawn_islands_less_one[files], S(0, 7));
    e.pawnFiles[colour] = files;
    // Added or subtracted as unsigned words, so both packed halves wrap together.
    e.score = static_cast<PackedScore>(static_cast<u32>(e.score) +
                                       (colour == WHITE ? static_cast<u32>(score) : 0u - static_cast<u32>(score)));
}

// Sums a shelter value and a storm value over three files around the king, in the colour's
// mirrored frame. For a king on g1 with own pawns on f2, g2 and h2 and no enemy pawns on those
// files, shelter is 0 and storm is 13 + 26 + 26 = 65, so the result is 65 + 25 = 90.
int eval_king_shelter(const Position& pos, u32 colour, int king) {
    const View v = view_of(pos, colour);
    const int k = colour == WHITE ? king : king ^ 56;
    // Clamped to files 1..6 so that all three files lie on the board. step makes row 0 of the
    // tables the file toward the nearer edge.
    const int mid = file_of(k) < 1 ? 1 : file_of(k) > 6 ? 6 : file_of(k);
    const int step = file_of(k) <= 3 ? 1 : -1;  // edge side first
    int shelter = 0, storm = 0;
    for (int i = 0; i < 3; ++i) {
        const int f = mid + (i - 1) * step;
        const Bitboard own = v.ours & file_bb(f) & ~ranks_below_bb(rank_of(k));
        const Bitboard enemy = v.theirs & file_bb(f);
        // lsb of the mirrored set gives the lowest such pawn, and a file without one reads index
        // 0. An enemy pawn standing just above the own pawn counts only half as a storm.
        const int o = own ? rank_of(lsb(own)) : 0, x = enemy ? rank_of(lsb(enemy)) : 0;
        shelter += kShelter[i][o];
        storm += x == o + 1 ? kStorm[i][x] / 2 : kStorm[i][x];
    }
    // A shelter sum of 0, reached only with all three own pawns on rank index 1, is replaced by
    // 25.
    return storm + (shelter ? shelter : 25);
}

PawnEntry* probe_pawn_hash(const Position& pos, PawnEntry* table, bool* hit) {
    const PositionState& st = *pos.state;
    // PAWN_TABLE_SIZE is a power of two, so masking the key picks the slot; an entry with a
    // different key in that slot is overwritten.
    PawnEntry& e = table[st.pawnKey & (PAWN_TABLE_SIZE - 1)];
    if (hit) *hit = e.key == st.pawnKey;
    if (e.key == st.pawnKey) return &e;
    e = PawnEntry{};
    e.key = st.pawnKey;
    const u32 rights = st.castling;
    // Castling bits 1 and 4 are White's, bits 2 and 8 Black's, and each right is worth 11 in the
    // middle game to its side.
    e.score = make_score(11 * ((rights & 1 ? 1 : 0) + (rights & 4 ? 1 : 0) - (rights & 2 ? 1 : 0) - (rights & 8 ? 1 : 0)), 0);
    eval_pawn_structure(pos, WHITE, e);
    eval_pawn_structure(pos, BLACK, e);
    for (u32 c = 0; c < 2; ++c) {
        int shelter = eval_king_shelter(pos, c, static_cast<int>(pos.kingSquare[c]));
        for (int side = 0; side < 2; ++side)
            if (rights & ((side == 0 ? 1u : 4u) << c)) {
                // Each castling right still held offers the shelter at that castling's king
                // target, charged 11 more. The king keeps the smallest of these and its current
                // shelter.
                const int landing = eval_king_shelter(pos, c, pos.castle.record[c * 2 + static_cast<u32>(side)].kingTarget) + 11;
                shelter = landing < shelter ? landing : shelter;
            }
        e.kingShelter[c] = static_cast<std::int16_t>(shelter);
    }
    const int wf = file_of(static_cast<int>(pos.kingSquare[WHITE])), bf = file_of(static_cast<int>(pos.kingSquare[BLACK]));
    // When the kings are on opposite wings, each extra pawn on White's king wing is worth S(25, 8)
    // to White. With White's king on g1, Black's on c8, 8 pawns on files e to h and 6 on files a
    // to d, the term is S(50, 16).
    if ((wf <= 3) != (bf <= 3)) {
        const Bitboard pawns = pos.pieces[WHITE_PAWN] | pos.pieces[BLACK_PAWN];
        const Bitboard queenWing = file_bb(0) | file_bb(1) | file_bb(2) | file_bb(3);
        const Bitboard whiteWing = wf <= 3 ? queenWing : ~queenWing;
        e.score += times(popcount(pawns & whiteWing) - popcount(pawns & ~whiteWing), S(25, 8));
    }
    return &e;
}

}  // namespace pelmoth
