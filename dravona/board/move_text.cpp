/*
 * Turns move words into text and checks their fields. valid_MOVE screens a word field by field.
 * move_convert and move_strcoor write a move without looking at a position. move2SAN needs the
 * position, because get_SAN_flags plays every pseudo-legal move there to learn legality, check,
 * mate and which rival pieces share the target. Each writer fills a caller buffer, ends it with a
 * zero and returns that buffer.
 */
#include "board/move_text.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

namespace dravona {

namespace {

constexpr char PIECE_LETTERS[] = " PNBRQK";   // by kind, upper case
constexpr char PROMO_LETTERS[] = "  nbrq";     // coordinate promotion letters

bool castle_target(u32 to) { return to == C1 || to == G1 || to == C8 || to == G8; }
bool short_castle(u32 to) { return to == G1 || to == G8; }

char* put_square(char* p, u32 sq) {
    *p++ = static_cast<char>('a' + sq_file(sq));
    *p++ = static_cast<char>('1' + sq_rank(sq));
    return p;
}

char* put_castle(char* p, u32 to) {
    const char* text = short_castle(to) ? "O-O" : "O-O-O";
    std::size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

}  // namespace

// A word is rejected when its fields could not form a move: a captured king, any bit of the
// reserved mask set, a piece kind outside pawn..king, a from square equal to the to square, or a
// colour that is neither bit. A plain pawn move must go forward: for White to a higher square
// number, for Black to a lower one.
int valid_MOVE(u32 m) {
    if (m == 0 || m == NULL_MOVE) return 0;
    if (mv_captured(m) == KING) return 0;
    if (m & 0x0E000000u) return 0;
    const u32 piece = mv_piece(m);
    if (piece < PAWN || piece > KING) return 0;
    if (mv_from(m) == mv_to(m)) return 0;
    const u32 colour = mv_colour(m);
    if (colour != WHITE_BIT && colour != BLACK_BIT) return 0;
    switch (mv_kind(m)) {
    case MV_NORMAL:
        if (mv_promo(m) != 0) return 0;
        if (piece == PAWN) {
            if (colour == WHITE_BIT && mv_to(m) < mv_from(m)) return 0;
            if (colour == BLACK_BIT && mv_to(m) > mv_from(m)) return 0;
        }
        return 1;
    case MV_CASTLE:
        return piece == KING && mv_promo(m) == 0 && mv_captured(m) == 0 && castle_target(mv_to(m));
    case MV_EP:
        return piece == PAWN && mv_captured(m) == PAWN && mv_promo(m) == 0;
    // Any other kind, promotion included, passes only with a promotion piece from knight to queen.
    default:
        return mv_promo(m) >= KNIGHT && mv_promo(m) <= QUEEN;
    }
}

int is_regular_move(u32 m) { return m != 0 && m != NULL_MOVE && !is_line_end(m); }

int is_nonmove_code(u32 w) {
    return w == 0 || w == NULL_MOVE || (w >= LINE_END_TT && w <= LINE_END_PRUNED) || w == LINE_END_LOWERED;
}

const char* nonmove_code(u32 w) {
    switch (w) {
    case NULL_MOVE: return "<NULL>";
    case LINE_END_TT: return "[TT]";
    case LINE_END_TB: return "[TB]";
    case LINE_END_Q: return "[Q]";
    case LINE_END_RAISED: return "[<]";
    case LINE_END_PRUNED: return "[p]";
    case LINE_END_LOWERED: return "[>]";
    case 0: return "<EMPTY>";
    default: return "<ERROR>";
    }
}

// Writes the two squares, plus one lower-case letter for a promotion, as in e7e8q.
char* move_strcoor(char* buf, u32 m) {
    char* p = put_square(buf, mv_from(m));
    p = put_square(p, mv_to(m));
    const u32 promo = mv_promo(m);
    if (promo >= KNIGHT && promo <= QUEEN) *p++ = PROMO_LETTERS[promo];
    *p = 0;
    return buf;
}

char* st_pc(char* buf, u32 piece) {
    buf[0] = (piece >= KNIGHT && piece <= KING) ? PIECE_LETTERS[piece] : 0;
    buf[1] = 0;
    return buf;
}

// The low three bits give the kind. Only a code that is exactly one colour bit plus that kind gets
// a letter: upper case for White, lower case for Black, so BLACK_BIT|KNIGHT gives 'n'.
char piece2char(u32 code) {
    if (code == 0) return '.';
    const u32 kind = code & 7;
    if (kind < PAWN || kind > KING) return '@';
    if (code == (WHITE_BIT | kind)) return PIECE_LETTERS[kind];
    if (code == (BLACK_BIT | kind)) return static_cast<char>(PIECE_LETTERS[kind] - 'A' + 'a');
    return '@';
}

// st_pc gives no letter for pawns. The longest result is a capturing promotion such as e7xd8=Q, at
// seven characters.
char* move_convert(char* buf, u32 m) {
    if (!valid_MOVE(m)) {
        std::snprintf(buf, MOVE_TEXT_SIZE, "%s", nonmove_code(m));
        return buf;
    }
    char* p = buf;
    if (mv_kind(m) == MV_CASTLE) {
        p = put_castle(p, mv_to(m));
    } else {
        char letter[2];
        st_pc(letter, mv_piece(m));
        if (letter[0]) *p++ = letter[0];
        p = put_square(p, mv_from(m));
        *p++ = mv_captured(m) ? 'x' : '-';
        p = put_square(p, mv_to(m));
        if (mv_kind(m) == MV_PROMO) {
            *p++ = '=';
            *p++ = PIECE_LETTERS[mv_promo(m)];
        }
    }
    *p = 0;
    return buf;
}

void get_SAN_flags(position_record* pos, u32 move, san_flags* f) {
    *f = san_flags{};
    update_threat_bb(pos);
    u32 list[GEN_MOVES_MAX];
    u32* end = generate_plain(list, pos);
    // While the named move is on the board, in_check belongs to the opponent. So if
    // legal_avail_fast finds a reply, the move gives check; if it finds none, the move gives mate.
    // Each move that passes verification is undone before the next is tried.
    for (u32* it = end; it != list;) {
        const u32 m = *--it;
        if (!makemovepseudo_verify(pos, m)) continue;
        if (m == move) {
            f->legal = 1;
            if (current_undo(*pos).in_check) {
                if (legal_avail_fast(pos)) f->check = 1;
                else f->mate = 1;
            }
        } else if (mv_to(m) == mv_to(move) && mv_piece(m) == mv_piece(move) &&
                   mv_piece(m) != PAWN) {
            // Ambiguity is recorded only for rivals that passed the legality test above, so a
            // pinned piece never counts.
            f->ambiguous = 1;
            if (sq_rank(mv_from(m)) == sq_rank(mv_from(move))) f->same_rank = 1;
            if (sq_file(mv_from(m)) == sq_file(mv_from(move))) f->same_file = 1;
        }
        lazy_unmakemove(pos, m);
    }
    // The tables are rebuilt here because legal_avail_fast rebuilt them for positions after a
    // move.
    update_threat_bb(pos);
}

char* move2SAN(position_record* pos, char* buf, u32 m) {
    if (!valid_MOVE(m)) {
        const bool special = m == 0 || m == NULL_MOVE;
        // Line-end marks print as <ERROR> here, unlike in move_convert.
        std::snprintf(buf, MOVE_TEXT_SIZE, "%s", special ? nonmove_code(m) : "<ERROR>");
        return buf;
    }
    san_flags f;
    get_SAN_flags(pos, m, &f);
    if (!f.legal) {
        std::snprintf(buf, MOVE_TEXT_SIZE, "<L_ERR>");
        return buf;
    }
    char* p = buf;
    const u32 piece = mv_piece(m);
    if (mv_kind(m) == MV_CASTLE) {
        p = put_castle(p, mv_to(m));
    } else {
        if (piece != PAWN) *p++ = PIECE_LETTERS[piece];
        // The shortest mark is chosen: the file when no rival shares it, else the rank, else the
        // whole square. Rooks on a1 and h1 moving to d1 give Rad1; rooks on a1 and a5 moving from
        // a1 to a3 give R1a3.
        if (piece != PAWN && f.ambiguous) {
            if (!f.same_file) {
                *p++ = static_cast<char>('a' + sq_file(mv_from(m)));
            } else if (!f.same_rank) {
                *p++ = static_cast<char>('1' + sq_rank(mv_from(m)));
            } else {
                p = put_square(p, mv_from(m));
            }
        }
        if (mv_captured(m)) {
            if (piece == PAWN) *p++ = static_cast<char>('a' + sq_file(mv_from(m)));
            *p++ = 'x';
        }
        p = put_square(p, mv_to(m));
        if (mv_kind(m) == MV_PROMO) {
            *p++ = '=';
            *p++ = PIECE_LETTERS[mv_promo(m)];
        }
    }
    if (f.check) *p++ = '+';
    if (f.mate) *p++ = '#';
    *p = 0;
    return buf;
}

}  // namespace dravona
