// FEN and EPD import.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/position.h"
#include "base/sysport.h"
#include "board/notation.h"

namespace dravona {

// 0 means not a piece letter, which lets parse_board fall through to its separator test.
static u32 piece_from_letter(char c) {
    switch (c) {
    case 'P': return WHITE_BIT | PAWN;
    case 'N': return WHITE_BIT | KNIGHT;
    case 'B': return WHITE_BIT | BISHOP;
    case 'R': return WHITE_BIT | ROOK;
    case 'Q': return WHITE_BIT | QUEEN;
    case 'K': return WHITE_BIT | KING;
    case 'p': return BLACK_BIT | PAWN;
    case 'n': return BLACK_BIT | KNIGHT;
    case 'b': return BLACK_BIT | BISHOP;
    case 'r': return BLACK_BIT | ROOK;
    case 'q': return BLACK_BIT | QUEEN;
    case 'k': return BLACK_BIT | KING;
    default: return 0;
    }
}

// Reads the placement field and the blank after it; p is left after it.
static bool parse_board(const char*& p, u8* board) {
    // Ranks are read from the eighth down, and each must reach exactly 8 files before its
    // separator. That is '/' between ranks and a space after the first rank, so a placement with
    // nothing behind it is refused.
    for (int rank = 7; rank >= 0; --rank) {
        u32 file = 0;
        const char sep = rank > 0 ? '/' : ' ';
        for (;;) {
            const char c = *p;
            if (c >= '1' && c <= '8') {
                // A digit 1 to 8 skips that many empty files; the running total may not pass 8.
                file += static_cast<u32>(c - '0');
                if (file > 8) return false;
            } else if (u32 piece = piece_from_letter(c)) {
                if (file >= 8) return false;
                board[rank * 8 + file] = static_cast<u8>(piece);
                ++file;
            } else if (c == sep && file == 8) {
                ++p;
                break;
            } else {
                return false;
            }
            ++p;
        }
    }
    return true;
}

// The next blank-separated field: skips blanks, returns its start and leaves p
// on the blank or the end that closes it; nullptr when there is none.
static const char* next_field(const char*& p) {
    while (*p == ' ') ++p;
    // Only spaces separate fields here.
    if (!*p) return nullptr;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    return start;
}

static bool parse_castling(const char* f, const char* end, const u8* board, u32* bits) {
    *bits = 0;
    if (end - f == 1 && *f == '-') return true;
    static const char letters[] = "KQkq";
    static const u32 values[] = {CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ};
    int last = -1;
    for (const char* c = f; c < end; ++c) {
        const char* hit = std::strchr(letters, *c);
        // The !*c test stops a zero byte from matching the terminator of letters.
        if (!*c || !hit) return false;
        const int idx = static_cast<int>(hit - letters);
        // Letters must come in KQkq order, each at most once: "Kq" gives 8 | 1 = 9, while "qK" is
        // refused.
        if (idx <= last) return false;   // out of order, or given twice
        last = idx;
        *bits |= values[idx];
    }
    // The field is refused unless castling_rights_usable returns every bit that was asked for.
    return castling_rights_usable(board, *bits) == *bits;
}

static bool field_ends(char c) { return c == '\0' || c == ' ' || c == '\n'; }

static bool parse_ep(const char* f, u32* ep) {
    if (*f == '-') {
        *ep = NO_SQ;
        return field_ends(f[1]);
    }
    u32 sq;
    const char* after = parse_sq(f, &sq);
    if (sq >= 64 || !field_ends(*after)) return false;
    // Only squares on the third or sixth rank are accepted.
    if (sq_rank(sq) != 2 && sq_rank(sq) != 5) return false;
    *ep = sq;
    return true;
}

// Piece counts, king count and the plausibility of the material.
static bool material_plausible(const u8* board) {
    u32 count[2][7] = {};
    u32 men[2] = {0, 0};
    for (u32 sq = 0; sq < 64; ++sq) {
        const u32 p = board[sq];
        if (!p) continue;
        // A pawn on the first or last rank makes the board unacceptable.
        if (piece_kind(p) == PAWN && (sq_rank(sq) == 0 || sq_rank(sq) == 7)) return false;
        count[piece_side(p)][piece_kind(p)] += 1;
        men[piece_side(p)] += 1;
    }
    for (u32 s = 0; s < 2; ++s) {
        const u32* c = count[s];
        if (men[s] > 16 || c[KING] != 1) return false;
        const u32 P = c[PAWN], N = c[KNIGHT], B = c[BISHOP], R = c[ROOK], Q = c[QUEEN];
        if (P > 8 || Q + P > 9 || B + P > 10 || N + P > 10 || R + P > 10) return false;
        const u32 surplus = (Q > 1 ? Q - 1 : 0) + (N > 2 ? N - 2 : 0) + (B > 2 ? B - 2 : 0) +
                            (R > 2 ? R - 2 : 0);
        // Each queen beyond one, and each knight, bishop or rook beyond two, must come from a
        // promoted pawn. With 6 pawns, 3 queens give a surplus of 2 and pass, while 4 queens give
        // 3 and fail.
        if (surplus > 8 - P) return false;
    }
    return true;
}

static u32 king_square(const u8* board, u32 king) {
    for (u32 sq = 0; sq < 64; ++sq)
        if (board[sq] == king) return sq;
    // NO_SQ means the king is missing; the caller runs material_plausible first, which demands one
    // king per side.
    return NO_SQ;
}

int minipos_parse_EPD(const char* text, minipos* mini, char* rest, std::size_t rest_size, int* error) {
    int scratch_error;
    // A local stands in when error is null, so every step below can write *error. It is set to
    // FEN_ERROR first and cleared to 0 only on success.
    if (!error) error = &scratch_error;
    *error = FEN_ERROR;
    if (!text) return 0;
    char buf[EPD_TEXT_MAX + 1];
    // Text longer than EPD_TEXT_MAX characters is cut before parsing.
    mystrncpy(buf, text, sizeof buf);

    u8 board[64] = {};
    const char* p = buf;
    if (!parse_board(p, board)) return 0;

    const char* side = next_field(p);
    if (!side) return 0;
    const char* side_end = p;
    const char* castle = next_field(p);
    if (!castle) return 0;
    const char* castle_end = p;
    const char* ep_field = next_field(p);
    if (!ep_field) return 0;
    // ops skips one space after the en passant field; what follows is the EPD operations or the
    // FEN counters.
    const char* ops = *p == ' ' ? p + 1 : p;

    u32 white_to_move;
    if (side_end - side == 1 && *side == 'w') white_to_move = 1;
    else if (side_end - side == 1 && *side == 'b') white_to_move = 0;
    else return 0;

    u32 castling, ep;
    if (!parse_castling(castle, castle_end, board, &castling)) return 0;
    if (!parse_ep(ep_field, &ep)) return 0;
    // An en passant square the board cannot use is dropped rather than refused.
    if (!ep_square_usable(board, ep, white_to_move)) ep = NO_SQ;

    if (!material_plausible(board)) return 0;
    // Refuse a board where the player who just moved left a king en prise.
    if (white_to_move ? attackedby(board, king_square(board, BLACK_BIT | KING), WHITE_BIT)
                      : attackedby(board, king_square(board, WHITE_BIT | KING), BLACK_BIT))
        return 0;

    // mini is written only here, so a failed parse leaves it as it was.
    std::memcpy(mini->board, board, sizeof board);
    mini->white_to_move = white_to_move;
    mini->castling = castling;
    mini->ep_sq = ep;
    if (rest && rest_size > 0) mystrncpy(rest, ops, rest_size);
    *error = 0;
    return 1;
}

int position_parse_EPD(const char* text, position_record* pos, char* rest, std::size_t rest_size,
                       int* error) {
    int scratch_error;
    if (!error) error = &scratch_error;
    minipos mini;
    const int ok = minipos_parse_EPD(text, &mini, rest, rest_size, error);
    // pos changes only when the text parsed.
    if (ok) position_import_mini(&mini, pos);
    return ok;
}

// Reads one decimal integer in int range after optional blanks.
static bool read_int(const char*& p, long* out) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    char* end;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // The bound to int range makes the later cast to i32 exact.
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    p = end;
    *out = v;
    return true;
}

int setFENspecific(const char* text, position_record* pos) {
    long clock, moves;
    const char* p = text;
    // The halfmove clock comes first, then the move number, and both must be present.
    if (!p || !read_int(p, &clock) || !read_int(p, &moves)) return 0;
    position_setplyclock(pos, clock);
    pos->ply = static_cast<u32>(static_cast<i32>(moves));
    return 1;
}

int position_load_FEN(const char* text, position_record* pos, int* error) {
    int scratch_error;
    if (!error) error = &scratch_error;
    if (!text) {
        *error = FEN_ERROR;
        return 0;
    }
    char buf[EPD_TEXT_MAX + 1];
    char rest[EPD_REST_SIZE];
    mystrncpy(buf, text, sizeof buf);
    if (!position_parse_EPD(buf, pos, rest, sizeof rest, error)) return 0;
    if (setFENspecific(rest, pos)) return 1;
    // Without counters the board is still loaded, with ply 1 and clock 0. The return is still 0
    // with FEN_NO_COUNTERS, so the caller can tell this case from a refused position.
    pos->ply = 1;
    position_setplyclock(pos, 0);
    *error = FEN_NO_COUNTERS;
    return 0;
}

}  // namespace dravona
