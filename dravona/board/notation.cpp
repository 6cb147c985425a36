/*
 * Reads squares and moves from text. Coordinate moves and exact SAN go through scan_moves, which
 * returns the first legal move, met from the end of the generated list, that the given test
 * accepts. SAN2move_quick instead takes the SAN apart with parseSAN and builds the move directly
 * from the threat tables. It falls back to the exact search when two pieces fit. parse_EPDfield
 * splits EPD operations in place.
 */
#include "board/notation.h"

#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/move_text.h"
#include "base/text_util.h"

namespace dravona {

namespace {

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

u32 piece_of_letter(char c) {
    switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return 0;
    }
}

u32 promo_of_letter(char c) {
    switch (c) {
    case 'q': return QUEEN;
    case 'r': return ROOK;
    case 'n': return KNIGHT;
    case 'b': return BISHOP;
    default: return 0;
    }
}

// Whether the move is legal here; the position is left as it was.
bool legal_here(position_record* pos, u32 m) {
    if (!makemovepseudo_verify(pos, m)) return false;
    lazy_unmakemove(pos, m);
    return true;
}

// The side to move's pseudo-legal moves, scanned from the end of the list.
template <class Match>
u32 scan_moves(position_record* pos, Match match) {
    update_threat_bb(pos);
    u32 list[GEN_MOVES_MAX];
    u32* end = generate_plain(list, pos);
    for (u32* it = end; it != list;) {
        const u32 m = *--it;
        if (match(m) && legal_here(pos, m)) return m;
    }
    return 0;
}

}  // namespace

const char* parse_sq(const char* text, u32* sq) {
    if (text && is_file(text[0]) && is_rank(text[1])) {
        *sq = static_cast<u32>(text[0] - 'a') + 8 * static_cast<u32>(text[1] - '1');
        return text + 2;
    }
    *sq = 128;
    return text;
}

int st2sq(const char* text, u32* sq) {
    const char* s = skipblanks(text);
    // The square name must end the text, so trailing blanks make it fail.
    if (is_file(s[0]) && is_rank(s[1]) && s[2] == 0) {
        parse_sq(s, sq);
        return 1;
    }
    *sq = 64;
    return 0;
}

int char2row(char c, u32* row) {
    *row = is_rank(c) ? static_cast<u32>(c - '1') : 8;
    return *row < 8;
}

int char2column(char c, u32* column) {
    *column = is_file(c) ? static_cast<u32>(c - 'a') : 8;
    return *column < 8;
}

int is_xboard_movetype(const char* t) {
    const std::size_t n = std::strlen(t);
    if (n != 4 && n != 5) return 0;
    if (!is_file(t[0]) || !is_rank(t[1]) || !is_file(t[2]) || !is_rank(t[3])) return 0;
    // A fifth character must be a promotion letter or a blank.
    if (n == 5 && !promo_of_letter(t[4]) && t[4] != ' ') return 0;
    return 1;
}

u32 str_to_maskmove(const char* t) {
    u32 from, to;
    parse_sq(t, &from);
    parse_sq(t + 2, &to);
    return (from & 63) | ((to & 63) << 8);
}

u32 findmove_fromstr(position_record* pos, const char* text) {
    if (!is_xboard_movetype(text)) return 0;
    const u32 mask = str_to_maskmove(text);
    // Without a promotion letter, any legal move between the two squares matches, whatever it
    // promotes to.
    const bool lettered = text[4] != 0 && text[4] != ' ';
    const u32 promo = lettered ? promo_of_letter(text[4]) : 0;
    return scan_moves(pos, [&](u32 m) {
        if ((m & 0x3F3F) != mask) return false;
        return !lettered || mv_promo(m) == promo;
    });
}

int parseSAN(const char* t, int last, san_parse* p) {
    *p = san_parse{0, 64, 64, 64, 0, 0, 0, 0};
    // Parsing runs backwards from text[last]: suffix, castle word, '=X' promotion, target square,
    // 'x', an optional rank and file of origin, and finally the piece letter, which must be
    // text[0]. For "Nbxd2" this gives target d2, a capture, file b and a knight. A file at text[0]
    // with no letter before it marks a pawn, as in "exd5".
    int i = last;
    if (i < 0) return 0;
    if (t[i] == '+' || t[i] == '#') {
        p->suffix = static_cast<u32>(t[i]);
        --i;
    }
    if (i < 0) return 0;
    if (t[i] == 'O') {
        // The castle word must be the whole text before the suffix.
        const std::size_t n = static_cast<std::size_t>(i + 1);
        if (n == 3 && std::strncmp(t, "O-O", 3) == 0) p->castle = 1;
        else if (n == 5 && std::strncmp(t, "O-O-O", 5) == 0) p->castle = 2;
        else return 0;
        p->piece = KING;
        return 1;
    }
    if (t[i] == 'B' || t[i] == 'N' || t[i] == 'Q' || t[i] == 'R') {
        p->promotion = piece_of_letter(t[i]);
        if (i < 1 || t[i - 1] != '=') return 0;
        i -= 2;
    }
    if (i < 1 || !is_rank(t[i]) || !is_file(t[i - 1])) return 0;
    p->to = static_cast<u32>(t[i] - '1') * 8 + static_cast<u32>(t[i - 1] - 'a');
    i -= 2;
    if (i < 0) {
        p->piece = PAWN;
        return 1;
    }
    if (t[i] == 'x') {
        p->capture = 1;
        if (--i < 0) return 0;
    }
    if (!piece_of_letter(t[i])) {
        if (is_rank(t[i])) {
            if (i == 0) return 0;
            p->from_rank = static_cast<u32>(t[i] - '1');
            --i;
        }
        if (!piece_of_letter(t[i])) {
            if (!is_file(t[i])) return 0;
            p->from_file = static_cast<u32>(t[i] - 'a');
            if (i == 0) {
                p->piece = PAWN;
                return 1;
            }
            --i;
        }
    }
    if (i != 0 || !piece_of_letter(t[0])) return 0;
    p->piece = piece_of_letter(t[0]);
    return 1;
}

u32 san_pawn2move(const position_record* pos, const san_parse* p) {
    const bool white = pos->white_to_move != 0;
    const u32 colour = white ? WHITE_BIT : BLACK_BIT;
    const i32 d = white ? 8 : -8;
    const i32 to = static_cast<i32>(p->to & 63);
    i32 from;
    u32 kind = MV_NORMAL, captured = 0;
    if (p->capture) {
        // The origin is one rank back on the named file. For White, exd5 (35) gives rank 3 and
        // origin e4 (28). A capture landing on the ep square becomes en passant.
        const i32 rank = to / 8 - d / 8;
        if (rank < 0 || rank > 7 || p->from_file > 7) return 0;
        from = rank * 8 + static_cast<i32>(p->from_file);
        captured = piece_kind(pos->board[to]);
        if (p->promotion) kind = MV_PROMO;
        else if (static_cast<u32>(to) == current_undo(*pos).ep_sq) {
            kind = MV_EP;
            captured = PAWN;
        }
    } else {
        from = to - d;
        if (from < 0 || from > 63) return 0;
        // A push starts one square back, or two when that square holds no own pawn; the second
        // square is not checked.
        if (pos->board[from] != (colour | PAWN)) from -= d;
        if (from < 0 || from > 63) return 0;
        if (p->promotion) kind = MV_PROMO;
    }
    return make_move(static_cast<u32>(from), static_cast<u32>(to), kind, colour, PAWN,
                     p->promotion, captured);
}

u32 san_king2move(const position_record* pos, const san_parse* p) {
    if (p->from_file != 64 || p->from_rank != 64) return 0;
    const u32 side = side_to_move(*pos);
    const u32 colour = side_colour(side);
    const u32 from = pos->pieces[side].king_sq;
    if (p->castle) {
        // For side 1 the target is raised by 56 squares, from rank 1 to rank 8.
        const u32 to = (p->castle == 1 ? G1 : C1) + (side ? 56 : 0);
        return make_move(from, to, MV_CASTLE, colour, KING);
    }
    const u32 to = p->to & 63;
    return make_move(from, to, MV_NORMAL, colour, KING, 0, piece_kind(pos->board[to]));
}

u32 SAN2move(position_record* pos, const char* text) {
    char san[MOVE_TEXT_SIZE];
    // The text must equal move2SAN's output exactly, suffix included, so "Nf3" will not find a
    // move that gives check.
    const u32 m = scan_moves(pos, [&](u32 candidate) {
        move2SAN(pos, san, candidate);
        return std::strcmp(san, text) == 0;
    });
    update_threat_bb(pos);
    return m;
}

u32 SAN2move_quick(position_record* pos, const char* text) {
    // The tables are rebuilt first because the piece search below reads the mover's threat table.
    update_threat_bb(pos);
    san_parse p;
    const int len = static_cast<int>(std::strlen(text));
    if (!parseSAN(text, len - 1, &p)) return 0;
    if (p.piece == PAWN) return san_pawn2move(pos, &p);
    if (p.piece == KING) return san_king2move(pos, &p);
    const u32 side = side_to_move(*pos);
    const threat_bb& tb = pos->threat_bb[side];
    u32 found = 0, from = 0;
    for (u32 k = 0; k < tb.count && k < THREAT_SLOTS; ++k) {
        const u32 sq = tb.sq[k];
        if (sq >= 64 || piece_kind(pos->board[sq]) != p.piece) continue;
        if (!((tb.att[k] >> p.to) & 1)) continue;
        if (p.from_file != 64 && sq_file(sq) != p.from_file) continue;
        if (p.from_rank != 64 && sq_rank(sq) != p.from_rank) continue;
        ++found;
        from = sq;
    }
    if (found == 0) return 0;
    // When two pieces fit, the exact search decides. Since get_SAN_flags counts only legal rivals,
    // a pinned rival does not force a file or rank into the text.
    if (found > 1) return SAN2move(pos, text);
    return make_move(from, p.to, MV_NORMAL, side_colour(side), p.piece, 0,
                     piece_kind(pos->board[p.to]));
}

int parse_EPDfield(char* text, char** rest) {
    bool quoted = false;
    for (char* p = text; *p; ++p) {
        // Each quote toggles the state, so a ';' inside a quoted string does not end the field.
        // The cut writes a zero over the ';'.
        if (*p == '"') quoted = !quoted;
        else if (*p == ';' && !quoted) {
            *p = 0;
            *rest = p + 1;
            return 1;
        }
    }
    *rest = text + std::strlen(text);
    return 0;
}

}  // namespace dravona
