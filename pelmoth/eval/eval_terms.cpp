// Piece terms, attack maps, king safety, the dynamic passed-pawn term and
// development. Each runs once per colour; a Black term is worked out on the
// board turned over and counts against White in the running sum.
#include <cstdlib>

#include "board/check_info.h"
#include "eval/evaluate.h"
#include "eval/score_terms.h"
#include "base/settings.h"
#include "board/tables.h"

namespace pelmoth {

namespace {

// Adds up per-colour positional terms for the evaluator: piece activity, attack maps, king safety,
// passed pawns, development and space. Each templated term gathers a PackedScore for one side. add
// then puts it into ev.score, adding White's term and subtracting Black's through unsigned
// wraparound. The terms share the Evaluator's bitboards and counters and read what earlier terms
// wrote: eval_init_attacks resets them, attack_maps must have run for both colours before the
// piece terms read pawnSafe and pawnAttacks, and rooks and queens read the other side's minor and
// x-ray attacks. King safety reads the attacker counts and weights that the piece terms build up.
void add(Evaluator& ev, u32 colour, PackedScore t) {
    const u32 v = static_cast<u32>(t);
    ev.score = static_cast<PackedScore>(static_cast<u32>(ev.score) + (colour == WHITE ? v : 0u - v));
}


// Rows are relative ranks 2..5 (outpost reads table[r - 2]) and columns are files; a zero entry
// means no outpost there.
const i8 kKnightOutpost[4][8] = {{0, 0, 4, 8, 8, 4, 0, 0}, {0, 4, 16, 24, 24, 16, 4, 0},
                                 {0, 8, 24, 32, 32, 24, 8, 0}, {0, 4, 16, 16, 16, 16, 4, 0}};
const i8 kBishopOutpost[4][8] = {{0, 0, 5, 5, 5, 5, 0, 0}, {0, 5, 10, 10, 10, 10, 5, 0},
                                 {0, 10, 20, 20, 20, 20, 10, 0}, {0, 5, 8, 8, 8, 8, 5, 0}};
// Middlegame penalty indexed by the number of minors still on their first rank, capped at 15 by
// development.
const int kDevelopment[16] = {0, 3, 10, 15, 25, 38, 51, 77, 69, 79, 89, 100, 115, 115, 115, 115};
// Indexed by king-zone attacker count, capped at 15. For example, two knights hitting the zone
// give factor 4 and weight 76, so 4 * 76 / 8 = 38 danger before shelter is added.
const int kAttackFactor[16] = {0, 1, 4, 9, 16, 25, 36, 49, 50, 50, 50, 50, 50, 50, 50, 50};

// Line values. Rows: the unit in between (own pawn .. queen, then the enemy's
// pawn, an unused king row, knight .. queen). Columns: rook, queen along a
// straight line, queen along a diagonal, bishop.
const PackedScore kLine[12][4] = {
    {0, 0, S(2, 5), S(7, 13)},          {S(7, 13), S(5, 13), S(5, 13), S(7, 13)},
    {S(7, 13), S(5, 10), S(5, 10), S(7, 13)}, {S(7, 13), S(5, 10), 0, 0},
    {0, 0, S(5, 10), S(7, 13)},          {0, 0, 0, 0},
    {S(5, 13), 0, 0, S(5, 13)},          {0, 0, 0, 0},
    {S(5, 13), S(5, 13), S(5, 13), S(5, 13)}, {S(5, 13), S(5, 13), 0, 0},
    {0, 0, S(5, 13), S(38, 64)},         {S(25, 51), 0, 0, S(25, 51)},
};

// Perspective helper: ranks, squares and "ahead"/"behind" are measured from Us's side, and
// code/their build Us's or the enemy's piece codes.
template <u32 Us>
struct Rel {
    static constexpr u32 Them = Us ^ 1;
    static int rank(int sq) { return relative_rank(Us, sq); }
    static int square(int sq) { return relative_square(Us, sq); }
    static Bitboard ahead(int sq) { return Us == WHITE ? ranks_above_bb(rank_of(sq)) : ranks_below_bb(rank_of(sq)); }
    static Bitboard behind(int sq) { return Us == WHITE ? ranks_below_bb(rank_of(sq)) : ranks_above_bb(rank_of(sq)); }
    // Inclusive on both ends, so ranks(6, 6) is the single relative seventh rank.
    static Bitboard ranks(int from, int to) {  // relative ranks from..to
        Bitboard b = 0;
        for (int r = from; r <= to; ++r) b |= relative_rank_bb(Us, r);
        return b;
    }
    static u32 code(u32 type) { return make_piece(type, Us); }
    static u32 their(u32 type) { return make_piece(type, Them); }
};

// Calls f on each set square, lowest first, removing each bit after its call.
template <typename F>
void for_each(Bitboard b, F f) {
    for (; b; b = pop_lsb(b)) f(lsb(b));
}

// The line value of a slider of `us` on `s` aimed at the enemy king through
// exactly one unit; `column` by slider kind and line.
template <u32 Us>
PackedScore line_value(const Position& pos, int s, u32 type) {
    // Only a slider aligned with the enemy king and with exactly one unit of either colour between
    // them scores. The unit's type and colour choose the row.
    const int k = static_cast<int>(pos.kingSquare[Us ^ 1]);
    const u8 dir = line_direction[k][s];
    if (!dir) return 0;
    const bool straight = is_rook_line(dir);
    // A rook scores only on straight lines and a bishop only on diagonals; a queen takes column 1
    // or 2 by the kind of line.
    if ((type == ROOK && !straight) || (type == BISHOP && straight)) return 0;
    const Bitboard between = between_bb[k][s] & occupied(pos);
    if (!between || more_than_one(between)) return 0;
    const u32 unit = pos.board[lsb(between)];
    const int column = type == ROOK ? 0 : type == BISHOP ? 3 : straight ? 1 : 2;
    const int row = static_cast<int>(piece_type(unit)) - 1 + (piece_colour(unit) == Us ? 0 : 6);
    return kLine[row][column];
}

// Bonus for a minor on relative ranks 2..5 that no enemy pawn on an adjacent file ahead can ever
// attack.
template <u32 Us>
PackedScore outpost(const Evaluator& ev, int s, const i8 (&table)[4][8]) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    const int r = R::rank(s);
    if (r < 2 || r > 5) return 0;
    int v = table[r - 2][file_of(s)];
    if (!v || (pos.pieces[R::their(PAWN)] & adjacent_files_bb(file_of(s)) & R::ahead(s))) return 0;
    // Support by an own pawn raises the value by half. It raises it by 1.5 times instead when the
    // enemy has no knight and no bishop on the square's colour. Example: table value 32 becomes
    // 48, or 80.
    if (pawn_attacks_bb[R::Them][s] & pos.pieces[R::code(PAWN)]) {
        const Bitboard colour = (light_squares_bb & square_bb(s)) ? light_squares_bb : dark_squares_bb;
        const bool noMinor = !pos.pieces[R::their(KNIGHT)] && !(pos.pieces[R::their(BISHOP)] & colour);
        v = noMinor ? 2 * v + v / 2 : v + v / 2;
    }
    return S(v, v);
}

template <u32 Us>
void attack_maps(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    // Pawn attacks seed attackedBy. Their complement is where the enemy's pieces are safe from our
    // pawns, and enemy pieces other than pawns and king hit by our pawns are marked threatened.
    const Bitboard a = pawn_attacks_of(Us, pos.pieces[R::code(PAWN)]);
    ev.pawnAttacks[Us] = a;
    ev.attackedBy[Us] = a;
    ev.pawnSafe[R::Them] = ~a;
    ev.threatened[R::Them] = a & pos.pieces[R::Them] & ~pos.pieces[R::their(PAWN)] & ~pos.pieces[R::their(KING)];
    // A pawn touching the king zone adds one attacker but no attack weight.
    if (a & ev.kingZone[R::Them]) ++ev.kingAttackers[R::Them];
}

template <u32 Us>
void knights(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    PackedScore t = 0;
    for_each(pos.pieces[R::code(KNIGHT)], [&](int s) {
        const Bitboard A = knight_attacks_bb[s];
        ev.knightAttacks[Us] |= A;
        ev.pieceAttacks[Us] |= A;
        // Each knight reaching the enemy king zone counts as one attacker with weight 38.
        if (A & ev.kingZone[R::Them]) {
            ++ev.kingAttackers[R::Them];
            ev.kingAttackWeight[R::Them] += 38;
        }
        if (A & ev.kingZone[Us]) t += S(10, 5);
        // pawnSafe[Us] holds squares the enemy pawns do not attack, so only targets undefended by
        // pawns earn a bonus.
        if (A & ev.pawnSafe[Us] & pos.pieces[R::their(PAWN)]) t += S(7, 10);
        if (A & ev.pawnSafe[Us] & pos.pieces[R::their(BISHOP)]) t += S(13, 13);
        if (const Bitboard big = A & (pos.pieces[R::their(ROOK)] | pos.pieces[R::their(QUEEN)])) {
            ev.threatened[R::Them] |= big;
            t += S(18, 26);
        }
        if (ev.pawnAttacks[R::Them] & square_bb(s)) t -= S(13, 18);
        // Mobility counts only forward squares within the mobility area.
        t += times(popcount(A & ev.mobilityArea[Us] & R::ahead(s)), S(15, 18));
        // Few squares free of enemy pawn attacks mean the knight can be chased: one such square
        // costs S(12, 25) and none costs S(51, 77).
        const int free = popcount(A & ~ev.pawnAttacks[R::Them]);
        if (free == 1) t -= S(12, 25);
        if (free == 0) t -= S(51, 77);
        // A knight on its first rank feeds the development penalty.
        if (R::rank(s) == 0) ++ev.undevelopedMinors[Us];
        t += outpost<Us>(ev, s, kKnightOutpost);
    });
    add(ev, Us, t);
}

template <u32 Us>
PackedScore trapped_bishop(const Position& pos, int s) {
    using R = Rel<Us>;
    // The trap squares are given in White's frame and mirrored through R::square.
    const int rs = R::square(s);
    struct Trap {
        int bishop, pawn;
    };
    static const Trap traps[4] = {{48, 41}, {55, 46}, {40, 33}, {47, 38}};  // a7/b6, h7/g6, a6/b5, h6/g5
    for (const Trap& trap : traps) {
        if (rs != trap.bishop) continue;
        const int pawn = R::square(trap.pawn);
        // The trap needs the enemy pawn in place. The penalty doubles when another enemy pawn
        // defends it, found on the squares an Us pawn standing there would attack.
        if (pos.board[pawn] != R::their(PAWN)) return 0;
        return pawn_attacks_bb[Us][pawn] & pos.pieces[R::their(PAWN)] ? S(200, 200) : S(100, 100);
    }
    // Only with the Chess960 option: a bishop in a first-rank corner whose only diagonal is
    // blocked by its own pawn.
    if (!option_chess960.load(std::memory_order_relaxed) || (rs != 0 && rs != 7)) return 0;
    const int step = rs == 0 ? 1 : -1;  // toward the centre
    if (pos.board[R::square(rs + 8 + step)] != R::code(PAWN)) return 0;
    // Any unit two ranks up on that diagonal shuts the bishop in for 200. Otherwise 100 if an own
    // pawn stands further along, else 50.
    if (pos.board[R::square(rs + 16 + step)]) return S(200, 200);
    return pos.board[R::square(rs + 16 + 2 * step)] == R::code(PAWN) ? S(100, 100) : S(50, 50);
}

template <u32 Us>
void bishops(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    const Bitboard occ = occupied(pos);
    PackedScore t = 0;
    for_each(pos.pieces[R::code(BISHOP)], [&](int s) {
        // X-rays through own bishops and queens count batteries toward the king zone; the true
        // attacks A are used for scoring.
        const Bitboard X = bishop_attacks(s, occ & ~(pos.pieces[R::code(BISHOP)] | pos.pieces[R::code(QUEEN)]));
        ev.pieceAttacks[Us] |= X;
        if (X & ev.kingZone[R::Them]) {
            ++ev.kingAttackers[R::Them];
            ev.kingAttackWeight[R::Them] += 38;
        }
        const Bitboard A = bishop_attacks(s, occ);
        ev.bishopAttacks[Us] |= A;
        t += line_value<Us>(pos, s, BISHOP);
        if (A & ev.kingAttacks[Us]) t += S(5, 3);
        if (A & ev.pawnSafe[Us] & pos.pieces[R::their(PAWN)]) t += S(7, 10);
        if (A & ev.pawnSafe[Us] & pos.pieces[R::their(KNIGHT)]) t += S(13, 13);
        if (const Bitboard big = A & (pos.pieces[R::their(ROOK)] | pos.pieces[R::their(QUEEN)])) {
            ev.threatened[R::Them] |= big;
            t += S(18, 26);
        }
        if (ev.pawnAttacks[R::Them] & square_bb(s)) t -= S(13, 18);
        t += times(popcount(A & ev.mobilityArea[Us] & R::ahead(s)), S(12, 13));
        const bool light = (light_squares_bb & square_bb(s)) != 0;
        const PawnEntry& pe = *ev.pawnEntry;
        const int ours = light ? pe.lightSquarePawns[Us] : pe.darkSquarePawns[Us];
        const int theirs = light ? pe.lightSquarePawns[R::Them] : pe.darkSquarePawns[R::Them];
        // Bad-bishop penalty: own pawns on the bishop's colour plus half of the enemy's. Example:
        // 4 own and 3 enemy give 4 + 1 = 5, so S(10, 10).
        t -= times(ours + theirs / 2, S(2, 2));
        const Bitboard colour = light ? light_squares_bb : dark_squares_bb;
        // Endgame bonus for each enemy pawn on the bishop's colour, behind it and not guarded by
        // enemy pawns.
        t += times(popcount(pos.pieces[R::their(PAWN)] & colour & R::behind(s) & ~ev.pawnAttacks[R::Them]), S(0, 5));
        if (R::rank(s) == 0) ++ev.undevelopedMinors[Us];
        t += outpost<Us>(ev, s, kBishopOutpost);
        t -= trapped_bishop<Us>(pos, s);
    });
    add(ev, Us, t);
}

template <u32 Us>
PackedScore rook_files(const Evaluator& ev, int s, int mobility) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    // With no own pawn in front, the file is open or half-open; otherwise only the trapped-rook
    // test applies.
    const Bitboard F = front_span_bb[Us][s];
    const Bitboard ours = pos.pieces[R::code(PAWN)], theirs = pos.pieces[R::their(PAWN)];
    PackedScore t = 0;
    if (!(ours & F)) {
        if (!(theirs & F)) {
            // An enemy minor on the open file guarded by an enemy pawn limits the bonus. The
            // nearest one is checked for own pawns on adjacent files behind it that could
            // challenge it.
            const Bitboard posts = F & (pos.pieces[R::their(KNIGHT)] | pos.pieces[R::their(BISHOP)]) & ev.pawnAttacks[R::Them];
            if (!posts) {
                t += S(65, 36);
            } else {
                const int x = Us == WHITE ? lsb(posts) : msb(posts);
                t += (ours & adjacent_files_bb(file_of(x)) & R::behind(x)) ? S(45, 28) : S(33, 15);
            }
        } else {
            const Bitboard blockers = theirs & F;
            const int x = Us == WHITE ? lsb(blockers) : msb(blockers);
            // On a half-open file, the nearest enemy pawn earns less when enemy pawns on adjacent
            // files can still defend it.
            t += (theirs & adjacent_files_bb(file_of(x)) & R::ahead(x)) ? S(8, 15) : S(20, 27);
        }
        if (R::rank(s) != 7) t += S(25, 0);
        return t;
    }
    const int k = static_cast<int>(pos.kingSquare[Us]);
    // Trapped rook: mobility at most 4, with the king on its first rank or on the rook's rank, the
    // rook on the corner side of the king, and own pawns on files beyond the king.
    if (mobility > 4 || (R::rank(k) != 0 && rank_of(k) != rank_of(s))) return 0;
    const bool queenSide = file_of(k) <= 3;
    if (queenSide ? file_of(s) >= file_of(k) : file_of(s) <= file_of(k)) return 0;
    const Bitboard beyond = queenSide ? files_west_bb(file_of(k)) : files_east_bb(file_of(k));
    if (!(ours & beyond)) return 0;
    const bool rights = (pos.state->castling & (Us == WHITE ? 5u : 10u)) != 0;
    // Any of this colour's tested castling bits halves the penalty. Example: mobility 2 gives
    // -S(49, 0) with rights and -S(98, 0) without.
    return rights ? -S(65 - 8 * mobility, 0) : -S(130 - 16 * mobility, 0);
}

template <u32 Us>
void rooks(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    const Bitboard occ = occupied(pos);
    const int theirKing = static_cast<int>(pos.kingSquare[R::Them]);
    PackedScore t = 0;
    for_each(pos.pieces[R::code(ROOK)], [&](int s) {
        // X-rays through own rooks and queens; each rook reaching the king zone adds weight 64.
        const Bitboard X = rook_attacks(s, occ & ~(pos.pieces[R::code(ROOK)] | pos.pieces[R::code(QUEEN)]));
        ev.pieceAttacks[Us] |= X;
        if (X & ev.kingZone[R::Them]) {
            ++ev.kingAttackers[R::Them];
            ev.kingAttackWeight[R::Them] += 64;
        }
        const Bitboard A = rook_attacks(s, occ);
        ev.rookAttacks[Us] |= A;
        // A seventh-rank rook scores only when enemy pawns or the king are on the last two ranks.
        // It gains more when doubled there with a rook or queen and the enemy king is on the last
        // rank.
        if (R::rank(s) == 6 && ((pos.pieces[R::their(PAWN)] | square_bb(theirKing)) & R::ranks(6, 7))) {
            t += S(30, 75);
            if ((A & (pos.pieces[R::code(ROOK)] | pos.pieces[R::code(QUEEN)]) & R::ranks(6, 6)) && R::rank(theirKing) == 7)
                t += S(13, 26);
        }
        if (R::rank(s) == 7 && R::rank(theirKing) == 7) t += S(13, 26);
        t += line_value<Us>(pos, s, ROOK);
        if (A & ev.kingAttacks[Us]) t += S(7, 2);
        if (A & ev.pawnSafe[Us] & pos.pieces[R::their(PAWN)]) t += S(5, 8);
        if (A & ev.pawnSafe[Us] & (pos.pieces[R::their(KNIGHT)] | pos.pieces[R::their(BISHOP)])) t += S(10, 13);
        if (const Bitboard q = A & pos.pieces[R::their(QUEEN)]) {
            ev.threatened[R::Them] |= q;
            t += S(13, 13);
        }
        if (ev.pawnAttacks[R::Them] & square_bb(s)) t -= S(18, 26);
        // Mobility leaves out squares hit by enemy pawns, knights or bishops and squares holding
        // own pawns. The same count drives the trapped-rook test.
        const int m = popcount(A & ~ev.pawnAttacks[R::Them] & ~ev.knightAttacks[R::Them] & ~ev.bishopAttacks[R::Them] &
                               ~pos.pieces[R::code(PAWN)]);
        t += times(m, S(5, 8));
        t += rook_files<Us>(ev, s, m);
    });
    add(ev, Us, t);
}

template <u32 Us>
void queens(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    const Bitboard occ = occupied(pos);
    const int theirKing = static_cast<int>(pos.kingSquare[R::Them]);
    PackedScore t = 0;
    for_each(pos.pieces[R::code(QUEEN)], [&](int s) {
        const Bitboard A = queen_attacks(s, occ);
        ev.queenAttacks[Us] |= A;
        t += line_value<Us>(pos, s, QUEEN);
        // A queen in the zone weighs 102 and sets queenInZone, which king_safety needs before it
        // tries mate_threats.
        if (A & ev.kingZone[R::Them]) {
            ++ev.kingAttackers[R::Them];
            ev.kingAttackWeight[R::Them] += 102;
            ev.queenInZone[R::Them] = 1;
        }
        if (A & ev.kingAttacks[Us]) t += S(12, 5);
        if (A & pos.pieces[R::Them] & ~ev.pawnAttacks[R::Them]) t += S(10, 10);
        if (ev.pawnAttacks[R::Them] & square_bb(s)) t -= S(20, 30);
        if (R::rank(s) == 6 && ((pos.pieces[R::their(PAWN)] | square_bb(theirKing)) & R::ranks(6, 7))) {
            t += S(13, 64);
            if ((A & pos.pieces[R::code(ROOK)] & R::ranks(6, 6)) && R::rank(theirKing) == 7) t += S(25, 38);
        }
        // Queen mobility counts squares free of enemy pawn and piece x-ray attacks and of own
        // units.
        t += times(popcount(A & ~ev.pawnAttacks[R::Them] & ~ev.pieceAttacks[R::Them] & ~pos.pieces[Us]), S(5, 5));
    });
    add(ev, Us, t);
}

// Us is the defending side. Targets are squares in its king zone that the enemy queen attacks,
// another enemy unit supports, and no Us pawn or piece covers. The enemy must not occupy them.
template <u32 Us>
PackedScore mate_threats(Evaluator& ev) {
    using R = Rel<Us>;
    Position& pos = *ev.position;
    PositionState& st = *pos.state;
    const Bitboard occ = occupied(pos);
    const Bitboard ours = ev.pawnAttacks[Us] | ev.knightAttacks[Us] | ev.bishopAttacks[Us] | ev.rookAttacks[Us] | ev.queenAttacks[Us];
    const Bitboard support = ev.pawnAttacks[R::Them] | ev.knightAttacks[R::Them] | ev.bishopAttacks[R::Them] |
                             ev.rookAttacks[R::Them] | ev.kingAttacks[R::Them];
    const Bitboard weak = ev.kingZone[Us] & ev.attackedBy[R::Them] & ~ours;
    const Bitboard targets = weak & ~pos.pieces[R::Them] & ev.queenAttacks[R::Them] & support;
    if (!targets) return 0;
    // Any target flags the king as threatened and raises evalAlert to 1 for the search state.
    ev.threatened[Us] |= square_bb(pos.kingSquare[Us]);
    st.evalAlert[Us] = 1;
    PackedScore t = -S(13, 18);
    const Bitboard escapes = ev.kingZone[Us] & ~pos.pieces[Us] & ~support;
    const Bitboard straight = pos.pieces[R::code(ROOK)] | pos.pieces[R::code(QUEEN)];
    const Bitboard diagonal = pos.pieces[R::code(BISHOP)] | pos.pieces[R::code(QUEEN)];
    for_each(targets, [&](int q) {
        for_each(pos.pieces[R::their(QUEEN)], [&](int from) {
            if (!(queen_attacks(from, occ) & square_bb(q))) return;
            const Bitboard left = occ ^ square_bb(from);
            // The queen is lifted from its square. The pair is skipped if any escape square
            // (own-free and unsupported by the enemy) stays uncovered from the target.
            if ((escapes & ~queen_attacks(q, left | square_bb(q))) != 0) return;
            if (st.blockers[Us] & square_bb(from)) return;
            // A rook, bishop or queen of Us able to capture on the target along the cleared lines
            // stops the threat. Otherwise each target-queen pair costs S(20, 31) and sets
            // evalAlert to 2.
            if ((rook_attacks(q, left) & straight) || (bishop_attacks(q, left) & diagonal)) return;
            st.evalAlert[Us] = 2;
            t -= S(20, 31);
        });
    });
    return t;
}

template <u32 Us>
void king_safety(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    const int attackers = ev.kingAttackers[Us] > 15 ? 15 : ev.kingAttackers[Us];
    // Danger is the attacker factor times the accumulated weight over 8, plus the pawn shelter
    // term; it is charged to the middlegame only.
    int danger = kAttackFactor[attackers] * ev.kingAttackWeight[Us] / 8 + ev.pawnEntry->kingShelter[Us];
    PackedScore t = 0;
    if (!pos.pieces[R::their(QUEEN)]) {
        // Without an enemy queen, danger scales by the enemy's knights, bishops and rooks over 8.
        // Four such pieces halve it.
        danger = (danger * (pos.count[R::their(KNIGHT)] + pos.count[R::their(BISHOP)] + pos.count[R::their(ROOK)])) >> 3;
    } else if (ev.queenInZone[Us] && ev.kingAttackers[Us] >= 2) {
        t += mate_threats<Us>(ev);
    }
    // Endgame bonus when the king attacks enemy pawns that the enemy's pawns do not guard.
    if (ev.kingAttacks[Us] & pos.pieces[R::their(PAWN)] & ~ev.attackedBy[R::Them]) t += S(0, 15);
    const int k = static_cast<int>(pos.kingSquare[Us]);
    // A king on a corner file with an enemy rook or queen on the next file is penalised, less when
    // any pawn stands on that file.
    if (file_of(k) == 0 || file_of(k) == 7) {
        const Bitboard next = file_bb(file_of(k) == 0 ? 1 : 6);
        if (next & (pos.pieces[R::their(ROOK)] | pos.pieces[R::their(QUEEN)]))
            t -= (next & (pos.pieces[WHITE_PAWN] | pos.pieces[BLACK_PAWN])) ? S(0, 12) : S(12, 48);
    }
    add(ev, Us, t - S(danger, 0));
}

template <u32 Us>
void passed_pawns(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    const PositionState& st = *pos.state;
    const Bitboard occ = occupied(pos);
    static const PackedScore kOutside[8] = {0, 0, 0, 0, S(5, 13), S(13, 26), S(26, 52), 0};
    static const PackedScore kFullyDefended[4] = {S(0, 34), S(0, 102), S(0, 204), S(0, 340)};
    static const PackedScore kSafe[4] = {S(0, 30), S(0, 90), S(0, 180), S(0, 300)};
    static const PackedScore kDefended[4] = {S(0, 26), S(0, 78), S(0, 156), S(0, 260)};
    static const PackedScore kUnsafe[4] = {S(0, 16), S(0, 48), S(0, 96), S(0, 160)};
    static const PackedScore kFree[4] = {S(0, 2), S(0, 6), S(0, 12), S(0, 20)};
    PackedScore total = 0;
    for (int f = 0; f < 8; ++f) {
        // Only files marked passed are scored, and on each only the most advanced own pawn.
        if (!(ev.pawnEntry->passedFiles[Us] & (1u << f))) continue;
        const Bitboard onFile = pos.pieces[R::code(PAWN)] & file_bb(f);
        if (!onFile) continue;
        const int s = Us == WHITE ? msb(onFile) : lsb(onFile);
        const int r = R::rank(s);
        PackedScore b = 0;
        if (outside_span[f][ev.pawnEntry->pawnFiles[R::Them]]) b += kOutside[r];
        const Bitboard path = front_span_bb[Us][s];
        const int front = Us == WHITE ? s + 8 : s - 8;
        // From relative rank 3, with an empty stop square, the path is graded. All safe and all
        // defended gives kFullyDefended, and all safe gives kSafe. kDefended applies when every
        // unsafe square is defended and kUnsafe otherwise. At rank 5 these are 204, 180, 156 or 96
        // endgame.
        if (r >= 3 && !pos.board[front]) {
            const Bitboard defended = path & st.attacked[Us];
            Bitboard unsafe = path & (pos.pieces[R::Them] | st.attacked[R::Them]);
            // An enemy rook or queen behind the pawn on its file makes the whole path unsafe.
            if (rook_attacks(s, occ) & file_bb(f) & R::behind(s) & (pos.pieces[R::their(ROOK)] | pos.pieces[R::their(QUEEN)]))
                unsafe = path;
            if (!unsafe) b += defended == path ? kFullyDefended[r - 3] : kSafe[r - 3];
            else if (!(unsafe & ~defended)) b += kDefended[r - 3];
            else b += kUnsafe[r - 3];
        }
        if (!(pos.pieces[Us] & path)) {
            if (r >= 3) b += kFree[r - 3];
        } else if ((pos.pieces[R::code(ROOK)] & path) && pos.count[Us] == pos.count[R::code(ROOK)] && r >= 5) {
            b -= r == 6 ? S(20, 50) : S(0, 15);
        }
        if (f == 0 || f == 7) {
            // A rook-file passer shifts by a quarter of the endgame part of its bonus plus
            // passed_pawn_value. It gains against a lone knight and loses when the enemy has a
            // rook or queen.
            const int q = score_eg(static_cast<PackedScore>(static_cast<u32>(b) + static_cast<u32>(passed_pawn_value[r]))) / 4;
            if (pos.count[R::Them] == 1 && pos.count[R::their(KNIGHT)] == 1) b += S(0, q);
            else if (pos.pieces[R::their(ROOK)] | pos.pieces[R::their(QUEEN)]) b -= S(0, q);
        }
        total += b;
    }
    add(ev, Us, total);
}

template <u32 Us>
void development(Evaluator& ev) {
    using R = Rel<Us>;
    const Position& pos = *ev.position;
    const int n = ev.undevelopedMinors[Us] > 15 ? 15 : ev.undevelopedMinors[Us];
    PackedScore t = -S(kDevelopment[n], 0);
    // Space counts safe central squares on files c to f and relative ranks 1..3, with those up to
    // three ranks behind own pawns counted twice. Example: weight 8, 6 safe and 2 behind give 8 *
    // 8 / 8 = 8.
    if (const int w = ev.material->spaceWeight) {
        const Bitboard centre = (file_bb(2) | file_bb(3) | file_bb(4) | file_bb(5)) & R::ranks(1, 3);
        const Bitboard pawns = pos.pieces[R::code(PAWN)];
        const Bitboard safe = centre & ~ev.pawnAttacks[R::Them] & ~pawns & ~(ev.attackedBy[R::Them] & ~ev.attackedBy[Us]);
        Bitboard behind = pawns;
        if (Us == WHITE) behind |= behind >> 8 | behind >> 16 | behind >> 24;
        else behind |= behind << 8 | behind << 16 | behind << 24;
        t += S(w * (popcount(safe) + popcount(safe & behind)) / 8, 0);
    }
    add(ev, Us, t);
}

}  // namespace

// Clears the per-colour accumulators that the piece terms add to and sets each king zone to the
// king's square plus its attacks.
void eval_init_attacks(Evaluator& ev) {
    const Position& pos = *ev.position;
    for (u32 c = 0; c < 2; ++c) {
        ev.pieceAttacks[c] = 0;
        ev.kingAttackers[c] = ev.kingAttackWeight[c] = 0;
        ev.queenInZone[c] = 0;
        ev.undevelopedMinors[c] = 0;
        ev.knightAttacks[c] = ev.bishopAttacks[c] = ev.rookAttacks[c] = ev.queenAttacks[c] = 0;
        ev.kingAttacks[c] = king_attacks_bb[pos.kingSquare[c]];
        ev.kingZone[c] = ev.kingAttacks[c] | square_bb(pos.kingSquare[c]);
    }
    // The check and pin fields, exactly as the legality tests expect them.
    update_check_info(*ev.position);
}

// Counts pawns whose square ahead holds any unit, at S(7, 21) each, signed from White's view.
// Three blocked White pawns give -S(21, 63).
PackedScore eval_blocked_pawns(const Position& pos, u32 colour) {
    const Bitboard pawns = pos.pieces[make_piece(PAWN, colour)];
    const int n = popcount((colour == WHITE ? pawns << 8 : pawns >> 8) & occupied(pos));
    const PackedScore v = times(n, S(7, 21));
    return colour == WHITE ? -v : v;
}

void eval_mobility_areas(Evaluator& ev) {
    const Position& pos = *ev.position;
    for (u32 c = 0; c < 2; ++c)
        ev.mobilityArea[c] = (~ev.pawnAttacks[c ^ 1] & ~pos.pieces[c]) | (pos.pieces[c ^ 1] & ~pos.pieces[make_piece(PAWN, c ^ 1)]);
}

// Turns the run-time colour into the template argument of each term.
#define PELMOTH_BY_COLOUR(name, impl)                        \
    void name(Evaluator& ev, u32 colour) {                   \
        if (colour == WHITE) impl<WHITE>(ev);                \
        else impl<BLACK>(ev);                                \
    }
PELMOTH_BY_COLOUR(eval_attack_maps, attack_maps)
PELMOTH_BY_COLOUR(eval_knights, knights)
PELMOTH_BY_COLOUR(eval_bishops, bishops)
PELMOTH_BY_COLOUR(eval_rooks, rooks)
PELMOTH_BY_COLOUR(eval_queens, queens)
PELMOTH_BY_COLOUR(eval_king_safety, king_safety)
PELMOTH_BY_COLOUR(eval_passed_pawns, passed_pawns)
PELMOTH_BY_COLOUR(eval_development, development)
#undef PELMOTH_BY_COLOUR

}  // namespace pelmoth
