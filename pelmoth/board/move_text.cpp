/*
 * Converts moves to text and back. format_move writes coordinates, turning a castle into a king
 * step to the g- or c-file unless the chess960 option is set; format_san and format_move_long
 * write readable forms, format_san playing the move to mark check or mate. parse_move strips text
 * to letters and digits, splits it into piece type, squares, disambiguation and promotion, and
 * rebuilds a move from the board, validating it only when a piece's origin must be inferred.
 */
#include "board/move_text.h"

#include <cstdio>

#include "board/check_info.h"
#include "board/movegen.h"
#include "base/settings.h"
#include "board/tables.h"

namespace pelmoth {

namespace {

char* put_square(char* out, int sq) {
    *out++ = static_cast<char>('a' + file_of(sq));
    *out++ = static_cast<char>('1' + rank_of(sq));
    return out;
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }
// Both characters must lie within n, so a trailing file letter is never read as a square.
bool is_square_at(const char* s, int i, int n) { return i + 1 < n && is_file(s[i]) && is_rank(s[i + 1]); }
bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Castling is encoded as the king moving onto its own rook, so `to` is the rook's file on the back
// rank.
Move castle_move(const Position& pos, bool kingSide) {
    const u32 us = pos.sideToMove;
    const int rank = us == WHITE ? 0 : 56;
    const int from = rank + static_cast<int>(pos.kingFile);
    const int to = rank + static_cast<int>(kingSide ? pos.rookFileKingSide : pos.rookFileQueenSide);
    return make_move(from, to, make_piece(KING, us), 0, 0, MOVE_CASTLE);
}

// Parsed pieces of a move text.
struct MoveWords {
    u32 type = PAWN;
    int from = -1, to = -1, fromFile = -1, fromRank = -1;
    u32 promotion = 0;  // piece type, 0 for none
};

// A leading capital names the piece; before the first square, a file letter sets the origin file
// and a digit the origin rank, e.g. "Nbd7" gives knight, fromFile 1, to d7. Two adjacent squares
// give from and to, as in "e7e8q", and one following character is a promotion only if it names a
// knight to queen. No square returns false.
bool read_words(const char* s, int n, MoveWords& w) {
    int i = 0;
    if (s[0] >= 'A' && s[0] <= 'Z') {
        const u32 code = char_to_piece(s[0]);
        if (!code || n < 2) return false;
        w.type = piece_type(code);
        i = 1;
    }
    for (; i < n; ++i) {
        if (is_square_at(s, i, n)) {
            const int sq = make_square(s[i] - 'a', s[i + 1] - '1');
            i += 2;
            if (is_square_at(s, i, n)) {
                w.from = sq;
                w.to = make_square(s[i] - 'a', s[i + 1] - '1');
                i += 2;
            } else {
                w.to = sq;
            }
            if (i < n) {
                const u32 type = piece_type(char_to_piece(s[i]));
                if (type >= KNIGHT && type <= QUEEN) w.promotion = type;
            }
            return true;
        }
        if (is_file(s[i])) w.fromFile = s[i] - 'a';
        else if (is_rank(s[i])) w.fromRank = s[i] - '1';
    }
    return false;
}

// Double-push, promotion and en-passant marks of a pawn move from `from` to `to`.
Move pawn_move(const Position& pos, int from, int to, u32 promotionType) {
    const u32 us = pos.sideToMove;
    const u32 pawn = make_piece(PAWN, us);
    // Any pawn move onto the ep square is taken as en passant.
    if (static_cast<u32>(to) == pos.state->epSquare)
        return make_move(from, to, pawn, make_piece(PAWN, us ^ 1), 0, MOVE_EP);
    const int diff = from > to ? from - to : to - from;
    const int seventh = us == WHITE ? 6 : 1;
    // A distance under 10 is a single step or diagonal; from the seventh rank it promotes, to a
    // queen when no piece was given.
    if (diff < 10 && rank_of(from) == seventh)
        return make_move(from, to, pawn, pos.board[to], make_piece(promotionType ? promotionType : QUEEN, us));
    // A distance of 10 or more, such as 16 for two ranks, marks a double push.
    if (diff >= 10) return make_move(from, to, pawn, pos.board[to], 0, MOVE_DOUBLE);
    return make_move(from, to, pawn, pos.board[to]);
}

// A capture (target occupied or the ep square) needs the origin file and uses the rank behind the
// target; a push comes from the square behind, or from two behind when that square is empty, on
// the third rank, with our pawn beyond it, e.g. white "e4" with e3 empty and a pawn on e2 gives e2
// to e4.
Move pawn_without_origin(const Position& pos, const MoveWords& w) {
    const u32 us = pos.sideToMove;
    const int back = us == WHITE ? -8 : 8;
    const int behind = w.to + back;
    if (behind < 0 || behind > 63) return 0;
    const u32 pawn = make_piece(PAWN, us);
    if (static_cast<u32>(w.to) == pos.state->epSquare || pos.board[w.to]) {
        if (w.fromFile < 0) return 0;
        return pawn_move(pos, make_square(w.fromFile, rank_of(behind)), w.to, w.promotion);
    }
    int from = behind;
    const int third = us == WHITE ? 2 : 5;
    if (pos.board[behind] == 0 && rank_of(behind) == third && pos.board[behind + back] == pawn) from = behind + back;
    return pawn_move(pos, from, w.to, w.promotion);
}

// Candidates are our pieces of the type that attack the target, narrowed by any given file or
// rank; the first that is possible and legal here is returned, so check info must be current. Zero
// when none qualifies.
Move piece_without_origin(const Position& pos, const MoveWords& w) {
    const u32 us = pos.sideToMove;
    const u32 piece = make_piece(w.type, us);
    Bitboard candidates = attackers_of(pos, w.to, us) & pos.pieces[piece];
    if (w.fromFile >= 0) candidates &= file_bb(w.fromFile);
    if (w.fromRank >= 0) candidates &= rank_bb(w.fromRank);
    for (; candidates; candidates = pop_lsb(candidates)) {
        const Move m = make_move(lsb(candidates), w.to, piece, pos.board[w.to]);
        if (move_is_possible(pos, m) && legal_here(pos, m)) return m;
    }
    return 0;
}

// A king move onto its own rook, or of more than one square, becomes a castle with that wing's
// rook, e.g. e1g1 becomes the king onto the king-side rook's square. Other moves take the victim
// from the board and are not validated.
Move with_origin(const Position& pos, const MoveWords& w) {
    const u32 us = pos.sideToMove;
    const u32 mover = pos.board[w.from];
    if (mover == make_piece(KING, us)) {
        if (pos.board[w.to] == make_piece(ROOK, us)) return make_move(w.from, w.to, mover, 0, 0, MOVE_CASTLE);
        if (distance[w.from][w.to] > 1) {
            const int rank = rank_of(w.from) * 8;
            const int rook = rank + static_cast<int>(w.to > w.from ? pos.rookFileKingSide : pos.rookFileQueenSide);
            return make_move(w.from, rook, mover, 0, 0, MOVE_CASTLE);
        }
    }
    if (mover == make_piece(PAWN, us)) return pawn_move(pos, w.from, w.to, w.promotion);
    return make_move(w.from, w.to, mover, pos.board[w.to]);
}

}  // namespace

char* format_move(Move m, char* buffer) {
    if (m == 0) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "null");
        return buffer;
    }
    char* out = put_square(buffer, move_from(m));
    if (move_is_castle(m) && !option_chess960.load(std::memory_order_relaxed)) {
        // The king's own square, then its target on the g- or c-file.
        const int to = make_square(move_to(m) > move_from(m) ? 6 : 2, rank_of(move_from(m)));
        out = put_square(out, to);
    } else {
        out = put_square(out, move_to(m));
        if (move_promotion(m)) *out++ = piece_char_black(move_promotion(m));
    }
    *out = 0;
    return buffer;
}

char* format_san(Move m, Position& pos, char* buffer) {
    char* out = buffer;
    const int from = move_from(m), to = move_to(m);
    const u32 piece = move_piece(m);
    if (m == 0) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "null");
        return buffer;
    }
    if (move_is_castle(m)) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "%s", to > from ? "O-O" : "O-O-O");
        return buffer;
    }
    const bool capture = move_captured(m) != 0 || move_is_ep(m);
    if (piece_type(piece) == PAWN) {
        if (capture) {
            *out++ = static_cast<char>('a' + file_of(from));
            *out++ = 'x';
        }
    } else {
        *out++ = piece_char_white(piece);
        // Other pieces of the same kind that attack the target force disambiguation: the file if
        // no other shares it, else the rank, else the full square; pins are not considered.
        const Bitboard others = attackers_of(pos, to, piece_colour(piece)) & pos.pieces[piece] & ~square_bb(from);
        if (others) {
            if (!(others & file_bb(file_of(from)))) {
                *out++ = static_cast<char>('a' + file_of(from));
            } else if (!(others & rank_bb(rank_of(from)))) {
                *out++ = static_cast<char>('1' + rank_of(from));
            } else {
                out = put_square(out, from);
            }
        }
        if (capture) *out++ = 'x';
    }
    out = put_square(out, to);
    if (move_promotion(m)) {
        *out++ = '=';
        *out++ = piece_char_white(move_promotion(m));
    }
    if (move_is_ep(m)) {
        *out++ = '/';
        *out++ = 'e';
        *out++ = 'p';
    }
    // To mark check the move is played and the check info rebuilt for the new side to move, since
    // evasions need it; no evasion generated gives '#'. undo_move then takes the move back.
    if (move_gives_check(pos, m)) {
        PositionState st;
        do_move(pos, m, st);
        update_check_info(pos);
        MoveEntry list[MAX_MOVES];
        *out++ = generate_evasions_stm(pos, list, ~0ULL) == 0 ? '#' : '+';
        undo_move(pos, m);
    }
    *out = 0;
    return buffer;
}

// Shows the piece letter (none for pawns), origin, 'x' when a victim is encoded, target, promotion
// and an en passant suffix.
char* format_move_long(Move m, char* buffer) {
    char* out = buffer;
    if (move_is_castle(m)) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "%s", move_to(m) > move_from(m) ? "O-O" : "O-O-O");
        return buffer;
    }
    if (piece_type(move_piece(m)) != PAWN) *out++ = piece_char_white(move_piece(m));
    out = put_square(out, move_from(m));
    if (move_captured(m)) *out++ = 'x';
    out = put_square(out, move_to(m));
    if (move_promotion(m)) {
        *out++ = '=';
        *out++ = piece_char_white(move_promotion(m));
    }
    if (move_is_ep(m)) {
        *out++ = '/';
        *out++ = 'e';
        *out++ = 'p';
    }
    *out = 0;
    return buffer;
}

// Keeps at most nine letters and digits, dropping 'x' and all punctuation, so "O-O", "Nxe5+" and
// "e8=Q" become "OO", "Ne5" and "e8Q". Null or empty text returns 0.
Move parse_move(const char* text, const Position& pos) {
    char s[10];
    int n = 0;
    for (const char* p = text; p && *p && n < 9; ++p)
        if (is_alnum(*p) && *p != 'x') s[n++] = *p;
    s[n] = 0;
    if (n == 2 && s[0] == 'O' && s[1] == 'O') return castle_move(pos, true);
    if (n == 3 && s[0] == 'O' && s[1] == 'O' && s[2] == 'O') return castle_move(pos, false);
    if (n == 0) return 0;
    MoveWords w;
    if (!read_words(s, n, w)) return 0;
    if (w.from >= 0) return with_origin(pos, w);
    if (w.type == PAWN) return pawn_without_origin(pos, w);
    return piece_without_origin(pos, w);
}

// Walks back along previous links until stateBase, at most KEY_HISTORY_SIZE records, then prints
// oldest first; each record's move is the one that led to it, so stateBase's own move is not
// printed.
void print_game_moves(const Position& pos) {
    const PositionState* states[KEY_HISTORY_SIZE];
    int n = 0;
    for (const PositionState* st = pos.state; st != pos.stateBase && n < KEY_HISTORY_SIZE; st = st->previous) states[n++] = st;
    char text[MOVE_TEXT_SIZE];
    while (n > 0) std::printf("%s, ", format_move_long(states[--n]->move, text));
    std::printf("\n");
}

// The returned string copies the local buffer before it goes out of scope.
std::string move_text(Move m) {
    char t[MOVE_TEXT_SIZE];
    return format_move(m, t);
}

std::string san_text(Move m, Position& pos) {
    char t[MOVE_TEXT_SIZE];
    return format_san(m, pos, t);
}

}  // namespace pelmoth
