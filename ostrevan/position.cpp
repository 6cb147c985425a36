/*
 * Keeps the position record in step with play. make_move and make_null_move update the bitboards,
 * Polyglot keys, piece-square sums and material incrementally and push each new key onto the
 * history. Their unmake partners put pieces back with bit-only helpers, take the old key from the
 * history and take everything else from the undo record. parse_fen builds a position from text,
 * clearing the record on any rejection, and derive_state then recomputes every sum and key from
 * scratch. The repetition tests scan the history two plies at a time within the fifty-move window,
 * and the text functions return static buffers that the next call overwrites.
 */
#include "position.h"

#include <cstdio>
#include <cstring>

#include "output.h"
#include "psqt.h"

namespace ostrevan {

// Weights indexed by kind, in powers of three, summed into one number per side. Example: two rooks
// and a queen give 2*81 + 243 = 405.
const int material_weight[7] = {0, 1, 9, 27, 81, 243, 0};
// When this is null the dump prints 0 for the evaluation.
i32 (*dump_evaluator)(position& p) = nullptr;

namespace {

// Key words in Polyglot order: 768 piece words, then four castling words from 768, eight
// en-passant words from 772 and the turn word at 780.
const u64 random64[781] =
#include "polyglot_random.inc"
    ;

// castle_keys[r] is the XOR of the castling words for the rights set in r, built once during
// static initialisation. Example: r = 5 (K and k) gives random64[768] ^ random64[770].
u64 castle_keys[16];
const bool castle_keys_ready = [] {
    for (int r = 0; r < 16; ++r) {
        castle_keys[r] = 0;
        for (int b = 0; b < 4; ++b)
            if (r & (1 << b)) castle_keys[r] ^= random64[768 + b];
    }
    return true;
}();

// add_piece and remove_piece are exact inverses: each toggles the same key word and adds or
// subtracts the same table values, so a move away and back leaves key and sums unchanged. Neither
// touches pawn_key, material or occ[2], so callers handle those.
void add_piece(position& p, int colour, int kind, int sq) {
    p.pieces[kind] |= bit(sq);
    p.occ[colour] |= bit(sq);
    p.board[sq] = kind;
    p.key ^= piece_key(colour, kind, sq);
    p.psq_mid[colour] += pst[colour][kind][sq].mid;
    p.psq_end[colour] += pst[colour][kind][sq].end;
}

void remove_piece(position& p, int colour, int kind, int sq) {
    p.pieces[kind] &= ~bit(sq);
    p.occ[colour] &= ~bit(sq);
    p.board[sq] = NONE;
    p.key ^= piece_key(colour, kind, sq);
    p.psq_mid[colour] -= pst[colour][kind][sq].mid;
    p.psq_end[colour] -= pst[colour][kind][sq].end;
}

void move_piece(position& p, int colour, int kind, int from, int to) {
    remove_piece(p, colour, kind, from);
    add_piece(p, colour, kind, to);
}

// Bitboard-only moves for unmake (keys and sums come back from the record).
void put_bits(position& p, int colour, int kind, int sq) {
    p.pieces[kind] |= bit(sq);
    p.occ[colour] |= bit(sq);
    p.board[sq] = kind;
}
void clear_bits(position& p, int colour, int kind, int sq) {
    p.pieces[kind] &= ~bit(sq);
    p.occ[colour] &= ~bit(sq);
    p.board[sq] = NONE;
}

// Picks the rook squares from the king's target square; any target other than the three listed
// cases maps to the last pair.
void castle_rook_squares(int king_to, int& rook_from, int& rook_to) {
    switch (king_to) {
        case 6: rook_from = 7, rook_to = 5; break;
        case 2: rook_from = 0, rook_to = 3; break;
        case 62: rook_from = 63, rook_to = 61; break;
        default: rook_from = 56, rook_to = 59; break;
    }
}

// Before the array fills, the newest KEY_HISTORY_KEEP keys move to the front. Example: hist_index
// 511 gives drop 256, entries 256..511 move to 0..255, hist_index becomes 255 and the new key
// lands at 256.
void push_history(position& p) {
    if (p.hist_index + 1 >= KEY_HISTORY_SIZE) {
        // Keep the newest entries: the fifty-move window and a search line fit.
        const int drop = p.hist_index + 1 - KEY_HISTORY_KEEP;
        std::memmove(p.history, p.history + drop, sizeof(u64) * KEY_HISTORY_KEEP);
        p.hist_index -= drop;
    }
    p.history[++p.hist_index] = p.key;
}

// The fields a move changes in ways that cannot be undone by moving pieces
// back; the same copy serves both directions.
template <class To, class From>
void copy_reversible_state(To& to, const From& from) {
    to.last_move = from.last_move;
    to.castle = from.castle;
    to.fifty = from.fifty;
    to.ep = from.ep;
    for (int c = 0; c < 2; ++c) {
        to.psq_mid[c] = from.psq_mid[c];
        to.psq_end[c] = from.psq_end[c];
        to.material[c] = from.material[c];
    }
    to.pawn_key = from.pawn_key;
}

// Removes the captured man and its material weight. A pawn taken en passant stands one rank behind
// the target square, at sq - 8 when Black's pawn is taken. Capturing a king is reported with a
// dump but still carried out.
void make_captured(position& p, packed_move m, int them) {
    const int captured = move_captured(m);
    if (!captured) return;
    int sq = move_to(m);
    if (move_is_ep(m)) sq = them == BLACK ? sq - 8 : sq + 8;
    if (captured == KING) {
        send_message(TO_DUMP, "Move capturing the King: %s\n", move_to_text(m));
        dump_position(p);
    }
    remove_piece(p, them, captured, sq);
    // pawn_key holds only pawns, kings and castling words, so of the captured men only pawns
    // change it.
    if (captured == PAWN) p.pawn_key ^= piece_key(them, PAWN, sq);
    p.material[them] -= material_weight[captured];
    p.fifty = 0;
}

}  // namespace

// Polyglot piece index: blocks of 64 squares, two per kind, with Black's block first. Example: for
// kind 1 a White piece uses block 1, so its word is 64 + sq.
u64 piece_key(int colour, int kind, int sq) {
    return random64[64 * (2 * (kind - 1) + (colour == WHITE ? 1 : 0)) + sq];
}
u64 castle_key(int rights) { return castle_keys[rights & 15]; }
u64 ep_key(int file) { return random64[772 + file]; }
u64 turn_key() { return random64[780]; }

// Saves the irreversible fields first so unmake_move can restore them. Keys change here only by
// XOR, while unmake takes the old key from the history instead.
void make_move(position& p, undo_record& u, packed_move m) {
    copy_reversible_state(u, p);
    const int us = p.side, them = us ^ 1;
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    p.last_move = m;
    if (p.ep >= 0) p.key ^= ep_key(file_of(p.ep));
    p.ep = -1;
    const int old_castle = p.castle;
    // The castle_mask entries of both squares narrow the rights. The key and pawn_key then swap
    // the old rights word for the new one, and the turn word is XORed once per move.
    p.castle &= castle_mask[from] & castle_mask[to];
    p.fifty++;
    const u64 ck = castle_key(old_castle) ^ castle_key(p.castle);
    p.key ^= ck ^ turn_key();
    p.pawn_key ^= ck;

    // The capture comes first so that the target square is free.
    make_captured(p, m, them);

    if (move_is_promo(m)) {
        remove_piece(p, us, PAWN, from);
        p.pawn_key ^= piece_key(us, PAWN, from);
        // The pawn's weight of 1 leaves with it. Example: promotion to a queen adds 243 - 1 = 242.
        p.material[us] += material_weight[move_promo(m)] - 1;
        add_piece(p, us, move_promo(m), to);
        p.fifty = 0;
    } else {
        move_piece(p, us, kind, from, to);
        if (kind == PAWN) {
            p.pawn_key ^= piece_key(us, PAWN, from) ^ piece_key(us, PAWN, to);
            p.fifty = 0;
            // The en-passant square is recorded and keyed only when an enemy pawn can take there.
            // parse_fen applies the same rule, so a position reached by moves and the same
            // position read from FEN get equal keys.
            if (m & MF_DOUBLE) {
                const int passed = (from + to) / 2;
                if (pawn_attacks[passed][us] & p.pieces[PAWN] & p.occ[them]) {
                    p.ep = passed;
                    p.key ^= ep_key(file_of(passed));
                }
            }
        } else if (kind == KING) {
            p.king_sq[us] = i16(to);
            // Kings are part of pawn_key, matching derive_state.
            p.pawn_key ^= piece_key(us, KING, from) ^ piece_key(us, KING, to);
            if (move_is_castle(m)) {
                int rf, rt;
                castle_rook_squares(to, rf, rt);
                move_piece(p, us, ROOK, rf, rt);
            }
        }
    }
    // occ[2] is rebuilt once, after all piece changes, because none of the helpers updates it.
    p.occ[2] = p.occ[WHITE] | p.occ[BLACK];
    p.ply++;
    // The key is pushed before the side flips; unmake pops it by index.
    push_history(p);
    p.side = i16(them);
}

// Must undo the last move made on p: the move is read from p.last_move and the key from the
// history entry below the current one. Pieces return through bit-only helpers, and
// copy_reversible_state then restores the sums, material, pawn_key, rights, fifty and en passant,
// which is why those helpers skip them.
void unmake_move(position& p, const undo_record& u) {
    const packed_move m = p.last_move;
    // The side flips back first so that us names the side that moved.
    p.side ^= 1;
    p.ply--;
    p.hist_index--;
    p.key = p.history[p.hist_index];
    const int us = p.side, them = us ^ 1;
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    if (move_is_promo(m)) {
        clear_bits(p, us, move_promo(m), to);
        put_bits(p, us, PAWN, from);
    } else {
        clear_bits(p, us, kind, to);
        put_bits(p, us, kind, from);
        if (kind == KING) {
            p.king_sq[us] = i16(from);
            if (move_is_castle(m)) {
                int rf, rt;
                castle_rook_squares(to, rf, rt);
                clear_bits(p, us, ROOK, rt);
                put_bits(p, us, ROOK, rf);
            }
        }
    }
    if (move_captured(m)) {
        int sq = to;
        if (move_is_ep(m)) sq = them == BLACK ? sq - 8 : sq + 8;
        put_bits(p, them, move_captured(m), sq);
        if (move_captured(m) == KING) p.king_sq[them] = i16(sq);
    }
    p.occ[2] = p.occ[WHITE] | p.occ[BLACK];
    copy_reversible_state(p, u);
}

// Passes the turn: clears en passant, toggles the turn word and pushes the key, leaving the board
// and rights untouched. last_move becomes 0.
void make_null_move(position& p, undo_record& u) {
    copy_reversible_state(u, p);
    p.last_move = 0;
    if (p.ep >= 0) p.key ^= ep_key(file_of(p.ep));
    p.ep = -1;
    p.fifty++;
    p.key ^= turn_key();
    p.ply++;
    push_history(p);
    p.side ^= 1;
}

void unmake_null_move(position& p, const undo_record& u) {
    p.side ^= 1;
    p.ply--;
    p.hist_index--;
    p.key = p.history[p.hist_index];
    copy_reversible_state(p, u);
}

namespace {

// Maps a FEN letter to its index in PNBRQK plus one and sets colour from the letter's case; for
// any other character colour is left untouched. The null check rejects strchr's match on the
// terminator.
int kind_of_letter(char c, int& colour) {
    static const char* letters = "PNBRQK";
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    const char* at = std::strchr(letters, upper);
    if (!at || !*at) return NONE;
    colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
    return int(at - letters) + 1;
}

// Material that ordinary play can reach: at most eight pawns and promoted
// pieces together per side, and kings one each.
bool material_is_reachable(const position& p) {
    for (int c = 0; c < 2; ++c) {
        const int extra_pieces = [&] {
            int extra = 0;
            const int limits[7] = {0, 0, 2, 2, 2, 1, 0};
            for (int k = KNIGHT; k <= QUEEN; ++k) {
                const int n = popcount(pieces_of(p, c, k));
                if (n > limits[k]) extra += n - limits[k];
            }
            return extra;
        }();
        if (popcount(pieces_of(p, c, PAWN)) + extra_pieces > 8) return false;
        if (popcount(pieces_of(p, c, KING)) != 1) return false;
    }
    return ((RANK_1 | RANK_8) & p.pieces[PAWN]) == 0;
}

// Fills only the bitboards and the board; keys and sums come later from derive_state. Each '/'
// needs exactly eight files and a rank still left below. Success needs the last rank to end at
// eight files, and s is left on the space or the end of the text.
int parse_board(position& p, const char*& s) {
    int file = 0, rank = 7;
    for (; *s && *s != ' '; ++s) {
        const char c = *s;
        int colour = WHITE;
        if (c == '/') {
            if (file != 8 || rank == 0) return 0;
            file = 0, --rank;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return 0;
        } else if (const int kind = kind_of_letter(c, colour)) {
            if (file > 7) return 0;
            const int sq = make_square(file, rank);
            p.pieces[kind] |= bit(sq);
            p.occ[colour] |= bit(sq);
            p.board[sq] = kind;
            ++file;
        } else {
            return 0;
        }
    }
    return file == 8 && rank == 0;
}

// Recomputes occupancy, both keys, piece-square sums, material and king squares from board. The
// sums are added to, so the record must already be cleared, as parse_fen's memset does. The turn
// word goes in when White is to move.
void derive_state(position& p) {
    p.occ[2] = p.occ[WHITE] | p.occ[BLACK];
    p.key = 0;
    p.pawn_key = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int kind = p.board[sq];
        if (!kind) continue;
        const int c = colour_on(p, sq);
        p.key ^= piece_key(c, kind, sq);
        p.psq_mid[c] += pst[c][kind][sq].mid;
        p.psq_end[c] += pst[c][kind][sq].end;
        p.material[c] += material_weight[kind];
        if (kind == PAWN || kind == KING) p.pawn_key ^= piece_key(c, kind, sq);
        if (kind == KING) p.king_sq[c] = i16(sq);
    }
    p.key ^= castle_key(p.castle);
    p.pawn_key ^= castle_key(p.castle);
    if (p.ep >= 0) p.key ^= ep_key(file_of(p.ep));
    if (p.side == WHITE) p.key ^= turn_key();
}

// Rights whose king and rook are not on their home squares are dropped.
int sound_castle_rights(const position& p, int rights) {
    const int king_home[4] = {4, 4, 60, 60}, rook_home[4] = {7, 0, 63, 56};
    for (int b = 0; b < 4; ++b) {
        const int c = b < 2 ? WHITE : BLACK;
        if (!(pieces_of(p, c, KING) & bit(king_home[b])) || !(pieces_of(p, c, ROOK) & bit(rook_home[b])))
            rights &= ~(1 << b);
    }
    return rights;
}

}  // namespace

// Reads the board, side, castling, en-passant and halfmove fields in that order; the fullmove
// number is ignored. Every failure clears the record again before returning false.
bool parse_fen(position& p, const char* text) {
    std::memset(&p, 0, sizeof p);
    p.ep = -1;
    const char* s = text;
    while (*s == ' ') ++s;
    if (!parse_board(p, s)) {
        std::memset(&p, 0, sizeof p);
        p.ep = -1;
        send_message(TO_GUI, "info string FEN Error 1!\n");
        return false;
    }
    while (*s == ' ') ++s;
    if (*s == 'w' || *s == 'W') {
        p.side = WHITE;
    } else if (*s == 'b' || *s == 'B') {
        p.side = BLACK;
    } else {
        send_message(TO_GUI, "info string FEN Error: %c\n", *s ? *s : ' ');
        std::memset(&p, 0, sizeof p);
        p.ep = -1;
        return false;
    }
    ++s;
    if (!material_is_reachable(p)) {
        send_message(TO_GUI, "info string FEN Error: impossible material or kings\n");
        std::memset(&p, 0, sizeof p);
        p.ep = -1;
        return false;
    }
    // King squares are needed now for the check test; derive_state sets them again later.
    for (int sq = 0; sq < 64; ++sq)
        if (p.pieces[KING] & bit(sq)) p.king_sq[colour_on(p, sq)] = i16(sq);
    p.occ[2] = p.occ[WHITE] | p.occ[BLACK];
    // Rejects the position when the side to move already attacks the other king.
    if (square_attacked(p.side, p, p.king_sq[p.side ^ 1], p.occ[2])) {
        send_message(TO_GUI, "info string FEN Error: the side not to move is in check\n");
        std::memset(&p, 0, sizeof p);
        p.ep = -1;
        return false;
    }
    while (*s == ' ') ++s;
    int rights = 0;
    // Characters other than KQkq, such as '-', are skipped.
    for (; *s && *s != ' '; ++s) {
        if (*s == 'K') rights |= 1;
        else if (*s == 'Q') rights |= 2;
        else if (*s == 'k') rights |= 4;
        else if (*s == 'q') rights |= 8;
    }
    p.castle = sound_castle_rights(p, rights);
    while (*s == ' ') ++s;
    // An en-passant field that fails any test is dropped silently, without rejecting the FEN.
    if (s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8') {
        const int sq = make_square(s[0] - 'a', s[1] - '1');
        const int them = p.side ^ 1;
        const int pushed = them == WHITE ? sq + 8 : sq - 8;
        const int rank_ok = them == WHITE ? rank_of(sq) == 2 : rank_of(sq) == 5;
        // Only a square just passed over by an enemy pawn, and one that a pawn
        // of the side to move attacks.
        if (rank_ok && p.board[sq] == NONE && (pieces_of(p, them, PAWN) & bit(pushed)) &&
            (pawn_attacks[sq][them] & pieces_of(p, p.side, PAWN)))
            p.ep = sq;
    }
    // Skips whatever remains of the en-passant field, whether it was accepted or not.
    for (; *s && *s != ' '; ++s) {
    }
    while (*s == ' ') ++s;
    if (*s >= '0' && *s <= '9') {
        int v = 0;
        // Reading stops once the value passes 1000, so long digit runs cannot overflow; values
        // above 100 are ignored and fifty stays 0.
        for (; *s >= '0' && *s <= '9' && v <= 1000; ++s) v = v * 10 + (*s - '0');
        if (v >= 0 && v <= 100) p.fifty = v;
    }
    // The first key goes at index fifty, so the repetition scans, bounded by the smaller of fifty
    // and hist_index, stay inside the array across the whole window.
    p.hist_index = p.fifty;
    derive_state(p);
    p.history[p.hist_index] = p.key;
    return true;
}

void set_start_position(position& p) {
    parse_fen(p, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

// Keeps only the current key, so the repetition scans find nothing earlier.
void restart_key_history(position& p) {
    p.hist_index = 0;
    p.history[0] = p.key;
}

// Writes the board, side, castling and en-passant fields without the move counters, into a static
// buffer that each call reuses. Black letters are lowered by adding 32.
const char* write_fen(const position& p) {
    static char buf[128];
    static const char letters[] = ".PNBRQK";
    char* o = buf;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = make_square(file, rank);
            const int kind = p.board[sq];
            if (!kind) {
                ++empty;
                continue;
            }
            if (empty) *o++ = char('0' + empty), empty = 0;
            const char c = letters[kind];
            *o++ = square_is_black(sq, p) ? char(c + 32) : c;
        }
        if (empty) *o++ = char('0' + empty);
        if (rank) *o++ = '/';
    }
    *o++ = ' ';
    *o++ = p.side == WHITE ? 'w' : 'b';
    *o++ = ' ';
    if (!p.castle) *o++ = '-';
    if (p.castle & 1) *o++ = 'K';
    if (p.castle & 2) *o++ = 'Q';
    if (p.castle & 4) *o++ = 'k';
    if (p.castle & 8) *o++ = 'q';
    *o++ = ' ';
    if (p.ep >= 0) {
        *o++ = char('a' + file_of(p.ep));
        *o++ = char('1' + rank_of(p.ep));
    } else {
        *o++ = '-';
    }
    *o = 0;
    return buf;
}

// Coordinate text in a static buffer. A promotion adds the lowercase piece letter, other moves end
// after four characters, and a zero move gives 0000.
const char* move_to_text(packed_move m) {
    static char buf[8];
    if (!m) return "0000";
    const int from = move_from(m), to = move_to(m);
    buf[0] = char('a' + file_of(from));
    buf[1] = char('1' + rank_of(from));
    buf[2] = char('a' + file_of(to));
    buf[3] = char('1' + rank_of(to));
    buf[4] = move_is_promo(m) ? " pnbrqk"[move_promo(m)] : 0;
    buf[5] = 0;
    return buf;
}

// The prefix 0x and sixteen hex digits need 19 bytes, which fit in the 24-byte buffer.
const char* key_to_hex(u64 key) {
    static char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(key));
    return buf;
}

// key_after belongs to a move not yet made, so it would sit at hist_index + 1. Starting at back 3
// looks four plies before it, and steps of two keep the same side to move. The scan stops at the
// last irreversible move (fifty) or the start of the history.
bool key_repeats(const position& p, u64 key_after) {
    const int reach = p.fifty < p.hist_index ? p.fifty : p.hist_index;
    for (int back = 3; back <= reach; back += 2)
        if (p.history[p.hist_index - back] == key_after) return true;
    return false;
}

// Counts as a draw once fifty passes 99, or when the current key occurred once before with the
// same side to move, at least four plies back.
bool position_is_repetition(const position& p) {
    if (p.fifty > 99) return true;
    const int reach = p.fifty < p.hist_index ? p.fifty : p.hist_index;
    for (int back = 4; back <= reach; back += 2)
        if (p.history[p.hist_index - back] == p.key) return true;
    return false;
}

// Predicts a draw for a quiet non-pawn, non-castling move without making it: the key is updated
// for the moved piece, the turn and the cleared en-passant square. Captures, pawn moves and
// castling return false. With fifty at 2 or less no earlier key lies far enough back, and at 99 or
// more the move reaches the fifty-move limit.
bool move_is_draw(packed_move m, const position& p) {
    if (move_is_castle(m) || move_is_tactical(m) || move_kind(m) == PAWN) return false;
    if (p.fifty <= 2) return false;
    if (p.fifty >= 99) return true;
    const int c = p.side, kind = move_kind(m);
    u64 key = p.key ^ piece_key(c, kind, move_from(m)) ^ piece_key(c, kind, move_to(m)) ^ turn_key();
    if (p.ep >= 0) key ^= ep_key(file_of(p.ep));
    return key_repeats(p, key);
}

// Prints the board, FEN and state fields to the dump channel. The evaluation and the check test
// run only when the board holds pieces, since a cleared record has none.
void dump_position(position& p) {
    static const char letters[] = ".PNBRQK.pnbrqk";
    for (int rank = 7; rank >= 0; --rank) {
        send_message(TO_DUMP, "\n%d  ", rank + 1);
        for (int file = 0; file < 8; ++file) {
            const int sq = make_square(file, rank);
            const int kind = p.board[sq];
            send_message(TO_DUMP, "%c ", letters[kind ? kind + (square_is_black(sq, p) ? 7 : 0) : 0]);
        }
    }
    send_message(TO_DUMP, "\n\n");
    send_message(TO_DUMP, "   a b c d e f g h \n\n");
    send_message(TO_DUMP, "FEN %s\n", write_fen(p));
    send_message(TO_DUMP, "%d.%s%s ", p.hist_index / 2 + (p.side == BLACK ? 1 : 0), p.side == WHITE ? " .." : " ",
                 move_to_text(p.last_move));
    send_message(TO_DUMP, "%s, ", p.side == WHITE ? "WHITE" : "BLACK");
    send_message(TO_DUMP, "Castle = %d, ", p.castle);
    send_message(TO_DUMP, "Ep = %d, ", p.ep);
    send_message(TO_DUMP, "Fifty = %d, ", p.fifty);
    send_message(TO_DUMP, "Ev = %d, ", dump_evaluator && p.occ[2] ? dump_evaluator(p) : 0);
    send_message(TO_DUMP, "Ch = %s,\n", p.occ[2] && in_check(p) ? "T" : "F");
    send_message(TO_DUMP, "H = %s, ", key_to_hex(p.key));
    send_message(TO_DUMP, "PH = %s\n", key_to_hex(p.pawn_key));
}

}  // namespace ostrevan
