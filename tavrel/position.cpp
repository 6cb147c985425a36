/*
 * Builds positions from FEN text and makes moves by copy-make. fen_into resets the position, reads
 * the placement, side, castling letters and en-passant target, refuses unplayable boards and
 * computes the keys from scratch; position_set_fen falls back to the start position when that
 * fails. make_move copies the parent into the child and applies one move's changes to the pieces,
 * keys, square-table sum and phase, leaving in_check for the caller to set. King safety is tested
 * either through a full attack map or by looking outward from the king square.
 */
#include "position.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry.h"
#include "keys.h"
#include "output.h"
#include "pst.h"
#include "settings.h"

namespace tavrel {

// Square-table sum from scratch over every piece of both colours; make_move keeps pst_sum up
// incrementally instead.
packed_score compute_pst_sum(const position& pos) {
    packed_score sum = 0;
    for (int c = 0; c < 2; ++c)
        for (int k = PAWN; k <= KING; ++k)
            for (u64 b = pos.pieces[c][k]; b; b &= b - 1) sum = packed_add(sum, pst[c][k][bit_scan_forward(b)]);
    return sum;
}

// Each piece adds its kind's PHASE_WEIGHT; make_move adjusts phase only on captures and
// promotions.
int compute_phase(const position& pos) {
    int phase = 0;
    for (int c = 0; c < 2; ++c)
        for (int k = PAWN; k <= KING; ++k) phase += PHASE_WEIGHT[k] * pop_count(pos.pieces[c][k]);
    return phase;
}

// Kind 1 to 6 of `colour`'s piece on `sq`, tried from pawn up, or 0 when that colour has nothing
// there.
int kind_on(const position& pos, int colour, int sq) {
    for (int k = PAWN; k <= KING; ++k)
        if (pos.pieces[colour][k] & bit(sq)) return k;
    return 0;
}

// Sliders stop at the first occupied square and include it; knight and king targets drop `side`'s
// own pieces, pawn and slider targets do not. attack_map_in_check only tests it against the other
// side's king.
u64 attack_map(const position& pos, int side) {
    const u64 occ = pos.pieces[0][0] | pos.pieces[1][0];
    const u64 own = pos.pieces[side][0];
    u64 map = pawn_attack_set(side, pos.pieces[side][PAWN]);
    for (u64 b = pos.pieces[side][KNIGHT]; b; b &= b - 1) map |= knight_attacks[bit_scan_forward(b)] & ~own;
    for (u64 b = pos.pieces[side][KING]; b; b &= b - 1) map |= king_attacks[bit_scan_forward(b)] & ~own;
    for (u64 b = pos.pieces[side][BISHOP] | pos.pieces[side][QUEEN]; b; b &= b - 1) {
        int sq = bit_scan_forward(b);
        map |= line_attack(LINE_DIAG_A1H8, sq, occ) | line_attack(LINE_DIAG_A8H1, sq, occ);
    }
    for (u64 b = pos.pieces[side][ROOK] | pos.pieces[side][QUEEN]; b; b &= b - 1) {
        int sq = bit_scan_forward(b);
        map |= line_attack(LINE_FILE, sq, occ) | line_attack(LINE_RANK, sq, occ);
    }
    return map;
}

int attack_map_in_check(const position& pos, int side) {
    return (attack_map(pos, side ^ 1) & pos.pieces[side][KING]) ? 1 : 0;
}

// Same answer as attack_map_in_check, found from the king square: an enemy knight, pawn or king on
// an attacking square, or an enemy slider on a king ray with nothing between.
int king_attacked(const position& pos, int side) {
    const int them = side ^ 1;
    const int k = bit_scan_forward(pos.pieces[side][KING]);
    const u64 occ = pos.pieces[0][0] | pos.pieces[1][0];
    if (knight_attacks[k] & pos.pieces[them][KNIGHT]) return 1;
    // A pawn of ours on k would attack exactly the squares their pawns attack k from.
    if (pawn_attack_set(side, bit(k)) & pos.pieces[them][PAWN]) return 1;
    for (u64 b = diagonal_rays[k] & (pos.pieces[them][BISHOP] | pos.pieces[them][QUEEN]); b; b &= b - 1)
        if (!(between[k][bit_scan_forward(b)] & occ)) return 1;
    for (u64 b = orthogonal_rays[k] & (pos.pieces[them][ROOK] | pos.pieces[them][QUEEN]); b; b &= b - 1)
        if (!(between[k][bit_scan_forward(b)] & occ)) return 1;
    if (king_attacks[k] & pos.pieces[them][KING]) return 1;
    return 0;
}

namespace {

// Places the pieces of a FEN placement field; false when the text runs past the
// board (the pieces placed so far are kept out: the caller refuses the FEN).
bool read_placement(position& pos, const char* p) {
    static const char LETTERS[] = "PNBRQKpnbrqk";
    // `counter` is the FEN square index, 0 for a8 to 63 for h1; `counter ^ 56` gives the board
    // square with a1 as 0, so 0 gives 56 (a8) and 63 gives 7 (h1).
    int counter = 0;
    for (; *p && *p != ' '; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            counter += c - '0';
        } else if (c == '/') {
            // A slash rounds up to the next rank start: after a short rank of 5 squares, 5 becomes
            // 8; a full rank's 8 stays 8.
            counter = (counter + 7) & ~7;
        } else {
            const char* l = std::strchr(LETTERS, c);
            if (l && c) {
                if (counter >= 64) return false;
                int idx = static_cast<int>(l - LETTERS);
                // Letters index 0-5 for White and 6-11 for Black; idx % 6 + 1 is the kind, pawn 1
                // to king 6. A character that is no piece letter still takes up a square.
                pos.pieces[idx / 6][idx % 6 + 1] |= bit(counter ^ 56);
            }
            ++counter;
        }
        if (counter > 64) return false;
    }
    return true;
}

// Refuses a side without exactly one king, a pawn on the first or eighth rank, or a square in two
// of one side's kind boards.
bool placement_playable(const position& pos) {
    const u64 back_ranks = 0xff000000000000ffULL;
    for (int c = 0; c < 2; ++c)
        if (pop_count(pos.pieces[c][KING]) != 1) return false;
    if ((pos.pieces[WHITE][PAWN] | pos.pieces[BLACK][PAWN]) & back_ranks) return false;
    for (int c = 0; c < 2; ++c)
        for (int k = PAWN; k <= KING; ++k)
            for (int j = k + 1; j <= KING; ++j)
                if (pos.pieces[c][k] & pos.pieces[c][j]) return false;
    return true;
}

int fen_into(position& pos, const char* fen, char (&copy)[255]) {
    // A null or empty text means the start position; a longer FEN is cut to fit the 255-byte copy.
    std::snprintf(copy, sizeof copy, "%s", (fen && *fen) ? fen : START_FEN);
    pos.ply = -1;
    std::memset(pos.pieces, 0, sizeof pos.pieces);
    pos.ep = 0;
    pos.last_move = 0;
    pos.parent = nullptr;
    pos.moved = INITIAL_MOVED;

    // The side letter is read first: a bad one ends the process whatever the
    // placement holds.
    const char* p = std::strchr(copy, ' ');
    const char side = p ? p[1] : '\0';
    if (side != 'w' && side != 'b') {
        std::fprintf(stderr, "Error in ctm for fen \"%s\"", copy);
        std::exit(1);
    }
    if (!read_placement(pos, copy)) return 0;
    for (int c = 0; c < 2; ++c) {
        // A square named twice with two colours would break the union below.
        pos.pieces[c][0] = 0;
        for (int k = PAWN; k <= KING; ++k) pos.pieces[c][0] |= pos.pieces[c][k];
    }
    if (pos.pieces[0][0] & pos.pieces[1][0]) return 0;
    if (!placement_playable(pos)) return 0;

    pos.ply = side == 'w' ? 0 : 1;
    // Castling letters run from two places after the side letter to the next blank.
    const char* c = p + 2;
    // `c` starts on the blank after the side letter; stepping past it reaches the first castling
    // letter. Each letter clears the home-square bits of its king and rook in `moved`, which opens
    // that right; '-' and unknown letters change nothing.
    if (*c) ++c;
    for (; *c && *c != ' '; ++c) {
        switch (*c) {
            case 'K': pos.moved &= ~(bit(4) | bit(7)); break;
            case 'Q': pos.moved &= ~(bit(0) | bit(4)); break;
            case 'k': pos.moved &= ~(bit(60) | bit(63)); break;
            case 'q': pos.moved &= ~(bit(56) | bit(60)); break;
            default: break;
        }
    }
    // A right whose king or rook is not on its home square cannot be used: castling
    // would move a piece that is not there.
    const struct { int colour, kind, sq; } homes[] = {
        {WHITE, KING, 4}, {WHITE, ROOK, 0}, {WHITE, ROOK, 7},
        {BLACK, KING, 60}, {BLACK, ROOK, 56}, {BLACK, ROOK, 63},
    };
    for (const auto& h : homes)
        if (!(pos.pieces[h.colour][h.kind] & bit(h.sq))) pos.moved |= bit(h.sq);
    const int stm = side_to_move(pos);
    // A side that could take the opposing king is no position a game reaches.
    if (attack_map_in_check(pos, stm ^ 1)) return 0;
    pos.in_check = attack_map_in_check(pos, stm);
    // The keys are computed before the en-passant field is read, so a live target is xored in
    // below.
    pos.key = compute_key(pos);
    pos.pawn_key = compute_pawn_key(pos);
    pos.material_key = compute_material_key(pos);

    while (*c == ' ') ++c;
    // The target must lie behind a pawn the other side has just pushed: rank 3 with
    // Black to move, rank 6 with White to move. Anything else reads as "-".
    if (c[0] >= 'a' && c[0] <= 'h' && ((c[1] == '3' && stm == BLACK) || (c[1] == '6' && stm == WHITE))) {
        int target = (c[0] - 'a') + 8 * (c[1] - '1');
        int pushed = stm == BLACK ? target + 8 : target - 8;
        int origin = stm == BLACK ? target - 8 : target + 8;
        pos.last_move = make_move_word(origin, pushed);
        u64 beside = 0;
        if (pushed % 8 > 0) beside |= bit(pushed - 1);
        if (pushed % 8 < 7) beside |= bit(pushed + 1);
        // The target is only live when the pushed pawn is really there and the two
        // squares it crossed are empty; a capture onto an occupied target would
        // leave two pieces on one square.
        const u64 occupied = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];
        if ((beside & pos.pieces[stm][PAWN]) && (pos.pieces[stm ^ 1][PAWN] & bit(pushed)) &&
            !(occupied & (bit(target) | bit(origin)))) {
            pos.ep = bit(target);
            pos.key ^= zobrist[1][0][target];
        }
    }
    return 1;
}

}  // namespace

// Reports the refused, possibly cut, text on stderr and in the log before setting up the start
// position and returning 0.
int position_set_fen(position& pos, const char* fen) {
    char copy[255];
    if (fen_into(pos, fen, copy)) return 1;
    std::fprintf(stderr, "Error in fen \"%s\": the start position is set up instead\n", copy);
    log_printf("Error in fen \"%s\"\n", copy);
    fen_into(pos, START_FEN, copy);
    return 0;
}

// `child` keeps a pointer to `parent`, so the parent must outlive it. in_check stays the parent's,
// for the caller to set as play_move_text does; every path returns 1.
int make_move(const position& parent, position& child, move m) {
    child = parent;
    child.parent = &parent;
    child.moving_kind = 0;
    child.captured_kind = 0;
    child.last_move = m;
    if (!search_control.abort_flag) ++search_control.node_count;

    // The old en-passant target leaves the key and one fixed term is toggled on every ply, null
    // move (0) included.
    if (child.ep) child.key ^= zobrist[1][0][bit_scan_forward(child.ep)];
    child.key ^= zobrist[0][0][0] ^ zobrist[0][0][1];
    child.ep = 0;

    if (m == 0) {
        child.ply += 1;
        child.in_check = 0;
        return 1;
    }

    const int us = side_to_move(parent), them = us ^ 1;
    const int from = move_from(m), to = move_to(m), mk = move_kind(m);
    const int kind = kind_on(parent, us, from);
    if (kind == 0) {
        char text[6];
        move_to_text(m, text);
        log_printf("\n ILLEGAL MOVE IN SEARCH\n  move in question: %s", text);
        log_board(parent);
        // Hand back the position as it stood, with the side to move passed on,
        // so that nothing downstream meets a board the move did not make.
        child.ply += 1;
        return 1;
    }
    child.moving_kind = kind;

    const u64 ft = bit(from) | bit(to);
    child.key ^= zobrist[us][kind][from] ^ zobrist[us][kind][to];
    child.pawn_key ^= pawn_zobrist[us][kind][from] ^ pawn_zobrist[us][kind][to];
    child.pst_sum = packed_sub(packed_add(child.pst_sum, pst[us][kind][to]), pst[us][kind][from]);
    // Xoring from and to moves the piece, since `to` holds none of ours; the opponent's boards
    // change only in the capture step below.
    child.pieces[us][kind] ^= ft;
    child.pieces[us][0] ^= ft;

    // A move from or to a home square marks it in `moved`, so a rook taken on its corner also
    // loses its right; the castling key term is swapped for the new one.
    const u64 old_term = castling_term(child.moved);
    child.moved |= ft;

    if (mk == MK_CASTLING) {
        // Kingside the rook comes from h, queenside from a, and lands between: king 4 to 6 moves
        // the rook 7 to 5, king 4 to 2 moves it 0 to 3.
        const int rook_from = (to % 8 == 6) ? to + 1 : to - 2;
        const int rook_to = (from + to) / 2;
        const u64 rb = bit(rook_from) | bit(rook_to);
        child.key ^= zobrist[us][ROOK][rook_from] ^ zobrist[us][ROOK][rook_to];
        child.pst_sum = packed_sub(packed_add(child.pst_sum, pst[us][ROOK][rook_to]), pst[us][ROOK][rook_from]);
        child.pieces[us][ROOK] ^= rb;
        child.pieces[us][0] ^= rb;
        child.ply += 1;
        child.moved |= rb;
        child.key ^= old_term ^ castling_term(child.moved);
        return 1;
    }
    child.key ^= old_term ^ castling_term(child.moved);

    bool capture_test = true;
    // The pawn just moved to `to` is swapped for the promoted piece; the union board needs no
    // change and a capture on `to` is still handled below.
    if (mk >= MK_PROMO_QUEEN) {
        const int promoted = promotion_piece(m);
        child.key ^= zobrist[us][PAWN][to];
        child.pawn_key ^= pawn_zobrist[us][PAWN][to];
        child.material_key -= material_random[us][PAWN];
        child.pst_sum = packed_sub(child.pst_sum, pst[us][PAWN][to]);
        child.pieces[us][PAWN] &= ~bit(to);
        child.material_key += material_random[us][promoted];
        child.key ^= zobrist[us][promoted][to];
        child.pieces[us][promoted] |= bit(to);
        child.pst_sum = packed_add(child.pst_sum, pst[us][promoted][to]);
        child.phase += PHASE_WEIGHT[promoted];
    } else if (mk == MK_EN_PASSANT) {
        // The taken pawn stands on the from-rank and to-file: e5 (36) to d6 (43) takes on 32 | 3 =
        // 35, d5.
        const int taken = (from & ~7) | (to & 7);
        child.material_key -= material_random[them][PAWN];
        child.key ^= zobrist[them][PAWN][taken];
        child.pawn_key ^= pawn_zobrist[them][PAWN][taken];
        child.pst_sum = packed_sub(child.pst_sum, pst[them][PAWN][taken]);
        child.pieces[them][PAWN] &= ~bit(taken);
        child.pieces[them][0] &= ~bit(taken);
        capture_test = false;
    } else if (mk == MK_DOUBLE_PUSH) {
        u64 beside = 0;
        if (to % 8 > 0) beside |= bit(to - 1);
        if (to % 8 < 7) beside |= bit(to + 1);
        if (beside & parent.pieces[them][PAWN]) {
            const int passed = (from + to) / 2;
            child.ep = bit(passed);
            child.key ^= zobrist[1][0][passed];
        }
        capture_test = false;
    }

    if (capture_test && (child.pieces[them][0] & bit(to))) {
        const int victim = kind_on(child, them, to);
        if (victim == KING) log_printf("ERROR: king capture here\n");
        child.key ^= zobrist[them][victim][to];
        child.pawn_key ^= pawn_zobrist[them][victim][to];
        child.pst_sum = packed_sub(child.pst_sum, pst[them][victim][to]);
        child.material_key -= material_random[them][victim];
        child.phase -= PHASE_WEIGHT[victim];
        child.pieces[them][victim] &= ~bit(to);
        child.pieces[them][0] &= ~bit(to);
        child.captured_kind = victim;
    }
    child.ply += 1;
    return 1;
}

// Nothing is written without an open log; ranks print from 8 down, '^' and 'v' marking white and
// black pawns, '-' an empty square.
void log_board(const position& pos) {
    if (!log_is_open()) return;
    char parent_text[6] = "N/A", own_text[6];
    if (pos.parent) move_to_text(pos.parent->last_move, parent_text);
    move_to_text(pos.last_move, own_text);
    char rights[5];
    int n = 0;
    if (!(pos.moved & (bit(4) | bit(7)))) rights[n++] = 'K';
    if (!(pos.moved & (bit(0) | bit(4)))) rights[n++] = 'Q';
    if (!(pos.moved & (bit(60) | bit(63)))) rights[n++] = 'k';
    if (!(pos.moved & (bit(56) | bit(60)))) rights[n++] = 'q';
    if (n == 0) rights[n++] = '-';
    rights[n] = '\0';
    char board[64 * 3 + 16];
    int len = 0;
    static const char WHITE_LETTERS[] = "-^NBRQK", BLACK_LETTERS[] = "-vnbrqk";
    for (int r = 7; r >= 0; --r) {
        board[len++] = '\n';
        for (int f = 0; f < 8; ++f) {
            const int sq = r * 8 + f;
            int k = kind_on(pos, WHITE, sq);
            char ch = k ? WHITE_LETTERS[k] : BLACK_LETTERS[kind_on(pos, BLACK, sq)];
            board[len++] = ' ';
            board[len++] = ch;
        }
    }
    board[len] = '\0';
    log_printf("\n-----[ CTM = %d   INCHECK = %d   last: %s %s   rights: %s]-----%s\n\n", pos.ply, pos.in_check,
               parent_text, own_text, rights, board);
}

}  // namespace tavrel
