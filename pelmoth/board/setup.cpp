/*
 * Turns FEN text into a Position and back, and mirrors a position by colour. A set-up runs in a
 * fixed order. It starts from position_init. parse_fen then writes only the board squares, side to
 * move, castling rights and files, the en-passant square and the clock. position_finish_setup
 * checks the board and rebuilds everything derived from it: piece lists, bitboards, counts,
 * castling tables, the three keys and check information. It ends with the optional
 * setup_evaluation hook. set_position_from_fen wraps this so that a refused text leaves the
 * earlier position, or the start position, in place.
 */
#include "board/setup.h"

#include <cstdio>
#include <cstring>

#include "board/check_info.h"
#include "board/tables.h"

namespace pelmoth {

namespace {

// Hook run last in position_finish_setup; while it is null a set-up ends with update_check_info
// alone.
SetupEvaluation setup_evaluation = nullptr;

// Inclusive range taken in either order: (6, 4) and (4, 6) both give squares 4, 5 and 6.
Bitboard squares_from_to(int a, int b) {
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    Bitboard m = 0;
    for (int s = lo; s <= hi; ++s) m |= square_bb(s);
    return m;
}

// Piece counts a set-up accepts: one king each, and no more men than promotions
// from eight pawns can give.
bool counts_acceptable(const int (&n)[16]) {
    for (u32 c = 0; c < 2; ++c) {
        const int pawns = n[make_piece(PAWN, c)], knights = n[make_piece(KNIGHT, c)];
        const int bishops = n[make_piece(BISHOP, c)], rooks = n[make_piece(ROOK, c)];
        const int queens = n[make_piece(QUEEN, c)];
        if (n[make_piece(KING, c)] != 1 || pawns > 8) return false;
        // At most sixteen men besides the king, the number a side starts with.
        if (pawns + knights + bishops + rooks + queens > 16) return false;
        // Each missing pawn can have promoted into one extra piece, so pawns plus knights, bishops
        // or rooks stay within 8 + 2 and pawns plus queens within 8 + 1; for example 7 pawns with
        // 4 knights is refused.
        if (pawns + knights > 10 || pawns + bishops > 10 || pawns + rooks > 10 || pawns + queens > 9) return false;
    }
    return true;
}

// The board alone, before anything is counted into lists: no back-rank pawns
// and counts that fit the piece lists.
bool board_acceptable(const Position& pos) {
    int n[16] = {};
    for (int sq = 0; sq < 64; ++sq) {
        const u32 p = pos.board[sq];
        // Codes outside 2..13 are read as empty squares and are not counted.
        if (p < 2 || p > 13) continue;
        // Rank 0 is the first rank and rank 7 the eighth, where no pawn can stand.
        if (piece_type(p) == PAWN && (rank_of(sq) == 0 || rank_of(sq) == 7)) return false;
        ++n[p];
    }
    return counts_acceptable(n);
}

// Drops each castling right whose king or rook is not on the file recorded for it, so a FEN
// claiming KQ with the h1 rook missing keeps only Q. Bit 1 << colour is the king side and 4 <<
// colour the queen side, giving White 1 and 4 and Black 2 and 8.
void clear_rights_off_board(Position& pos) {
    PositionState& st = *pos.state;
    for (u32 c = 0; c < 2; ++c) {
        const int rank = c == WHITE ? 0 : 56;
        const u32 kingSide = 1u << c, queenSide = 4u << c;
        if (pos.board[rank + pos.kingFile] != make_piece(KING, c)) {
            st.castling &= ~(kingSide | queenSide);
            continue;
        }
        if (pos.board[rank + pos.rookFileKingSide] != make_piece(ROOK, c)) st.castling &= ~kingSide;
        if (pos.board[rank + pos.rookFileQueenSide] != make_piece(ROOK, c)) st.castling &= ~queenSide;
    }
}

// Bit 2c is set when colour c has a bishop on a light square and bit 2c + 1 when on a dark one;
// White with bishops on both colours and Black with one dark bishop give 1 | 2 | 8 = 11.
u32 bishop_colours_of(const Position& pos) {
    u32 bits = 0;
    for (u32 c = 0; c < 2; ++c) {
        const Bitboard b = pos.pieces[make_piece(BISHOP, c)];
        if (b & light_squares_bb) bits |= 1u << (2 * c);
        if (b & dark_squares_bb) bits |= 2u << (2 * c);
    }
    return bits;
}

// Reads the halfmove clock, saturating, into 0..99.
int read_clock(const char* p) {
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits stop being added once the value reaches 1000, so a long digit string cannot
        // overflow; "150" gives 99 and "-5" gives 0.
        if (v < 1000) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) v = 0;
    return v > 99 ? 99 : static_cast<int>(v);
}

bool parse_board(Position& pos, const char*& p) {
    // FEN lists rank 8 first, so sq starts at 56, and rankEnd is one past the last square of the
    // rank being filled.
    int sq = 56, rankEnd = 64;
    for (; *p && *p != ' '; ++p) {
        const char c = *p;
        if (c >= '1' && c <= '8') {
            sq += c - '0';
            // A digit may finish a rank exactly but never run past it.
            if (sq > rankEnd) return false;
        } else if (c == '/') {
            // A slash needs the current rank filled and cannot follow the first rank (rankEnd 8);
            // after "rnbqkbnr/" sq is 64, so rankEnd drops to 56 and sq restarts at 48.
            if (sq != rankEnd || rankEnd == 8) return false;
            rankEnd -= 8;
            sq = rankEnd - 8;
        } else if (const u32 piece = char_to_piece(c)) {
            if (sq >= rankEnd) return false;
            pos.board[sq++] = piece;
        } else {
            return false;
        }
    }
    // Success needs the board field to end at a space, which parse_fen then steps over.
    return *p == ' ';
}

// An X-FEN rook letter: the rook must stand on its back rank with the king
// between files b and g on that rank.
bool parse_castle_file(Position& pos, u32 colour, int file) {
    const int rank = colour == WHITE ? 0 : 56;
    if (pos.board[rank + file] != make_piece(ROOK, colour)) return false;
    int king = -1;
    for (int f = 1; f <= 6; ++f)
        if (pos.board[rank + f] == make_piece(KING, colour)) king = f;
    // Without such a king the letter is refused, and with it the whole FEN.
    if (king < 0) return false;
    pos.kingFile = static_cast<u32>(king);
    // A rook on a file below the king's is the queen-side rook: with the king on file 1 the letter
    // A sets the queen-side rook file to 0 and right 4.
    if (file < king) {
        pos.rookFileQueenSide = static_cast<u32>(file);
        pos.state->castling |= 4u << colour;
    } else {
        pos.rookFileKingSide = static_cast<u32>(file);
        pos.state->castling |= 1u << colour;
    }
    return true;
}

bool parse_castling(Position& pos, const char*& p) {
    for (; *p && *p != ' '; ++p) {
        const char c = *p;
        // KQkq set the bits for the rook files the position already holds; characters outside
        // these and A..H, a..h, such as '-', are skipped.
        if (c == 'K') pos.state->castling |= 1;
        else if (c == 'Q') pos.state->castling |= 4;
        else if (c == 'k') pos.state->castling |= 2;
        else if (c == 'q') pos.state->castling |= 8;
        else if (c >= 'A' && c <= 'H') {
            if (!parse_castle_file(pos, WHITE, c - 'A')) return false;
        } else if (c >= 'a' && c <= 'h') {
            if (!parse_castle_file(pos, BLACK, c - 'a')) return false;
        }
    }
    return true;
}

// The en-passant square is kept only where a pawn can just have passed it:
// on the side to move's sixth rank (third for Black), empty, with the pushed
// pawn beyond it and its start square empty.
u32 checked_ep_square(const Position& pos, int sq) {
    const u32 us = pos.sideToMove;
    const int push = us == WHITE ? -8 : 8;  // from the square towards the pushed pawn
    if (rank_of(sq) != (us == WHITE ? 5 : 2)) return NO_SQUARE;
    // With White to move and e6 (44) given, e6 and e7 (52) must be empty and e5 (36) must hold a
    // black pawn; otherwise the result is NO_SQUARE.
    if (pos.board[sq] != 0 || pos.board[sq - push] != 0) return NO_SQUARE;
    const int pushed = sq + push;
    if (pos.board[pushed] != make_piece(PAWN, us ^ 1)) return NO_SQUARE;
    // Kept only where the double push itself would have set it (a pawn of the
    // side to move beside the pushed one), so that the key is the one the
    // moves give.
    const u32 ours = make_piece(PAWN, us);
    // The file tests stop a pawn on the far edge of the next rank from counting as beside the
    // pushed pawn.
    const bool besideLeft = file_of(pushed) > 0 && pos.board[pushed - 1] == ours;
    const bool besideRight = file_of(pushed) < 7 && pos.board[pushed + 1] == ours;
    return besideLeft || besideRight ? static_cast<u32>(sq) : NO_SQUARE;
}

// side 0 is the king side and side 1 the queen side; the record sits at colour * 2 + side, and the
// king lands on g or c and the rook on f or d of their rank.
void build_castle_record(Position& pos, u32 colour, int side) {
    const int rank = colour == WHITE ? 0 : 56;
    const int kingFrom = rank + static_cast<int>(pos.kingFile);
    const int rookFrom = rank + static_cast<int>(side == 0 ? pos.rookFileKingSide : pos.rookFileQueenSide);
    const int kingTo = rank + (side == 0 ? 6 : 2), rookTo = rank + (side == 0 ? 5 : 3);
    const u32 king = make_piece(KING, colour), rook = make_piece(ROOK, colour);
    CastleRecord& r = pos.castle.record[colour * 2 + static_cast<u32>(side)];
    // XOR masks move a piece by toggling its start and target squares; a piece that already starts
    // on its target gets mask 0.
    r.kingMask = square_bb(kingFrom) ^ square_bb(kingTo);
    r.rookMask = square_bb(rookFrom) ^ square_bb(rookTo);
    // zobrist_side is all ones for White and zero for Black, so the complement folds the change of
    // side to move into the same XOR as the four piece keys.
    r.keyChange = ~(zobrist_psq[king][kingFrom] ^ zobrist_psq[king][kingTo]) ^ zobrist_psq[rook][rookFrom] ^
                  zobrist_psq[rook][rookTo];
    // Packed scores are added and subtracted as unsigned words with wraparound, then cast back, as
    // psq_sum does.
    r.psqChange = static_cast<PackedScore>(static_cast<u32>(psq_table[rook][rookTo]) + static_cast<u32>(psq_table[king][kingTo]) -
                                           static_cast<u32>(psq_table[king][kingFrom]) - static_cast<u32>(psq_table[rook][rookFrom]));
    r.rookCode = static_cast<i32>(rook);
    r.rookTarget = rookTo;
    r.kingTarget = kingTo;
    // The squares the two pieces cross or reach, less their own start squares: for king e1 (4) and
    // rook h1 (7) on the king side, {4,5,6} | {5,6,7} less 4 and 7 leaves f1 and g1.
    pos.castle.empty_bb[side][colour] = (squares_from_to(kingFrom, kingTo) | squares_from_to(rookFrom, rookTo)) &
                                        ~square_bb(kingFrom) & ~square_bb(rookFrom);
    // The king's squares including start and target, e1, f1 and g1 in that example.
    pos.castle.king_path_bb[side][colour] = squares_from_to(kingFrom, kingTo);
}

}  // namespace

void set_setup_evaluation(SetupEvaluation evaluation) { setup_evaluation = evaluation; }

// Built from scratch from the side to move, the castling bits, only the file of the en-passant
// square (epSquare & 7), and every occupied square.
u64 compute_key(const Position& pos) {
    const PositionState& st = *pos.state;
    u64 key = zobrist_side[pos.sideToMove] ^ zobrist_castle[st.castling & 15];
    if (st.epSquare != NO_SQUARE) key ^= zobrist_ep[st.epSquare & 7];
    for (int sq = 0; sq < 64; ++sq)
        if (pos.board[sq]) key ^= zobrist_psq[pos.board[sq]][sq];
    return key;
}

// Covers pawns, kings and castling rights only, so moves of the other pieces leave it unchanged.
u64 compute_pawn_key(const Position& pos) {
    u64 key = zobrist_castle[pos.state->castling & 15];
    for (int sq = 0; sq < 64; ++sq) {
        const u32 p = pos.board[sq];
        if (piece_type(p) == PAWN || piece_type(p) == KING) key ^= zobrist_psq[p][sq];
    }
    return key;
}

// The count is used as a square index into zobrist_psq, so the key depends only on how many of
// each piece there are. Two white knights XOR in entries 1 and 2 of the knight row wherever they
// stand. Only the low 32 bits are kept.
u32 compute_material_key(const Position& pos) {
    u32 key = 0;
    for (u32 code = 2; code < 14; ++code)
        for (int n = 1; n <= pos.count[code] && n < 64; ++n) key ^= static_cast<u32>(zobrist_psq[code][n]);
    return key;
}

// rights_mask holds, per square, the castling bits that survive a move touching that square. That
// is all bits, less the queen-side right on the queen rook's square, both rights on the king's
// square and the king-side right on the king rook's square.
void init_castling_tables(Position& pos) {
    CastlingTables& t = pos.castle;
    for (u32& m : t.rights_mask) m = ~0u;
    for (u32 c = 0; c < 2; ++c) {
        const int rank = c == WHITE ? 0 : 56;
        t.rights_mask[rank + pos.rookFileQueenSide] &= ~(4u << c);
        t.rights_mask[rank + pos.kingFile] &= ~((1u | 4u) << c);
        t.rights_mask[rank + pos.rookFileKingSide] &= ~(1u << c);
        build_castle_record(pos, c, 0);
        build_castle_record(pos, c, 1);
    }
}

// Returns false for a board failing the piece checks or where the side to move attacks the other
// king. The castling tables read the files before clear_rights_off_board runs, and the keys are
// computed only after the rights are final.
bool position_finish_setup(Position& pos) {
    PositionState& st = *pos.state;
    st.materialKey = 0;
    st.material[0] = st.material[1] = 0;
    st.psq = 0;
    st.flags = 0;
    st.phaseWeight = 0;
    // Lists are emptied before the board check, so a refused set-up also leaves them empty.
    std::memset(pos.pieceList, -1, sizeof pos.pieceList);
    std::memset(pos.listIndex, 0, sizeof pos.listIndex);
    if (!board_acceptable(pos)) return false;
    u32 placed[64];
    // The board is copied aside and cleared so that add_piece places every man onto an empty
    // position.
    std::memcpy(placed, pos.board, sizeof placed);
    std::memset(pos.board, 0, sizeof pos.board);
    std::memset(pos.pieces, 0, sizeof pos.pieces);
    std::memset(pos.count, 0, sizeof pos.count);
    for (int sq = 0; sq < 64; ++sq) {
        const u32 p = placed[sq];
        if (p < 2 || p > 13) continue;
        const u32 colour = piece_colour(p);
        // Kings are only recorded by square and pawns skip the lists; knights, bishops, rooks and
        // queens go into the lists and the per-colour count.
        if (piece_type(p) == KING) {
            pos.kingSquare[colour] = static_cast<u32>(sq);
        } else if (piece_type(p) != PAWN) {
            list_add(pos, p, sq);
            ++pos.count[colour];
        }
        add_piece(pos, p, sq);
    }
    // Slot 14 holds all occupied squares and slot 15 the empty ones.
    pos.pieces[14] = pos.pieces[WHITE] | pos.pieces[BLACK];
    pos.pieces[15] = ~pos.pieces[14];
    init_castling_tables(pos);
    clear_rights_off_board(pos);
    st.bishopColours = bishop_colours_of(pos);
    st.key = compute_key(pos);
    st.pawnKey = compute_pawn_key(pos);
    st.materialKey = compute_material_key(pos);
    st.eval = st.positional = st.lazyCount = st.tempo = 0;
    // Byte 0 of phaseWeight is the total weight of both sides, as phase_weight_of packs it.
    st.phase = static_cast<i32>(st.phaseWeight & 0xFF);
    st.evalAlert[0] = st.evalAlert[1] = 0;
    st.move = 0;
    update_check_info(pos);
    if (setup_evaluation) setup_evaluation(pos);
    // A king the side to move attacks could be taken at once, so such a position is refused.
    return !(st.attacked[pos.sideToMove] & square_bb(pos.kingSquare[pos.otherSide]));
}

bool parse_fen(Position& pos, const char* text) {
    // Every parse restarts at the base state with no castling, no en-passant square, a zero clock
    // and an empty key history.
    PositionState& st = *pos.stateBase;
    pos.state = &st;
    pos.ply = pos.searchPly = 0;
    st.castling = 0;
    st.epSquare = NO_SQUARE;
    st.rule50 = 0;
    std::memset(pos.keyHistory, 0, sizeof pos.keyHistory);
    if (!text || !*text) return false;
    const char* p = text;
    if (!parse_board(pos, p)) return false;
    // Steps over the space parse_board stopped on.
    ++p;
    if (*p == 'w') pos.sideToMove = WHITE;
    else if (*p == 'b') pos.sideToMove = BLACK;
    else return false;
    pos.otherSide = pos.sideToMove ^ 1;
    ++p;
    // The side letter must be followed by a space or the end; the fields after the side, or after
    // castling, may be missing.
    if (*p != ' ' && *p) return false;
    if (!*p) return true;
    ++p;
    if (!parse_castling(pos, p)) return false;
    if (!*p) return true;
    ++p;
    // Text that is not a square, such as '-', leaves NO_SQUARE; a square is kept only when
    // checked_ep_square accepts it.
    if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8')
        st.epSquare = checked_ep_square(pos, make_square(p[0] - 'a', p[1] - '1'));
    while (*p && *p != ' ') ++p;
    if (!*p) return true;
    ++p;
    // Only the clock is read; ply starts equal to it.
    st.rule50 = read_clock(p);
    pos.ply = st.rule50;
    return true;
}

bool set_position_from_fen(Position& pos, const char* text) {
    char saved[FEN_BUFFER_SIZE];
    // A position already set up is saved as FEN so it can be restored; a new one is attached to
    // ownState and falls back to the start position.
    const bool hadPosition = pos.stateBase != nullptr;
    if (hadPosition)
        write_fen(pos, saved);
    else {
        std::snprintf(saved, sizeof saved, "%s", START_FEN);
        pos.stateBase = &pos.ownState;
    }
    position_init(pos, pos.stateBase);
    // True only when the new text is accepted; each attempt starts again from position_init.
    if (parse_fen(pos, text) && position_finish_setup(pos)) return true;
    position_init(pos, pos.stateBase);
    // If the saved text is refused too, the start position is loaded; the result stays false
    // either way.
    if (!(parse_fen(pos, saved) && position_finish_setup(pos))) {
        position_init(pos, pos.stateBase);
        parse_fen(pos, START_FEN);
        position_finish_setup(pos);
    }
    return false;
}

bool set_start_position(Position& pos) { return set_position_from_fen(pos, START_FEN); }

char* write_fen(const Position& pos, char* buffer) {
    const PositionState& st = *pos.state;
    char* out = buffer;
    // Ranks 8 down to 1; each run of empty squares is written as one digit, so an empty rank gives
    // "8".
    for (int rank = 7; rank >= 0; --rank) {
        int run = 0;
        for (int file = 0; file < 8; ++file) {
            const u32 p = pos.board[make_square(file, rank)];
            if (!p) {
                ++run;
                continue;
            }
            if (run) *out++ = static_cast<char>('0' + run);
            run = 0;
            *out++ = piece_char(p);
        }
        if (run) *out++ = static_cast<char>('0' + run);
        if (rank) *out++ = '/';
    }
    *out++ = ' ';
    *out++ = pos.sideToMove == WHITE ? 'w' : 'b';
    *out++ = ' ';
    const u32 rights = st.castling;
    if (!rights) {
        *out++ = '-';
    } else {
        // KQkq when the king is on e and the rooks on a and h; otherwise the rook files are
        // written, for example "G" for a king-side rook on file 6 and "g" for Black's.
        const bool standard = pos.kingFile == 4 && pos.rookFileQueenSide == 0 && pos.rookFileKingSide == 7;
        const char kingSide = standard ? 'K' : static_cast<char>('A' + pos.rookFileKingSide);
        const char queenSide = standard ? 'Q' : static_cast<char>('A' + pos.rookFileQueenSide);
        if (rights & 1) *out++ = kingSide;
        if (rights & 4) *out++ = queenSide;
        if (rights & 2) *out++ = static_cast<char>(kingSide + ('a' - 'A'));
        if (rights & 8) *out++ = static_cast<char>(queenSide + ('a' - 'A'));
    }
    *out++ = ' ';
    if (st.epSquare == NO_SQUARE) {
        *out++ = '-';
    } else {
        *out++ = static_cast<char>('a' + file_of(static_cast<int>(st.epSquare)));
        *out++ = static_cast<char>('1' + rank_of(static_cast<int>(st.epSquare)));
    }
    // The size bound is what remains of FEN_BUFFER_SIZE after the fields already written.
    std::snprintf(out, static_cast<size_t>(FEN_BUFFER_SIZE - (out - buffer)), " %d %d", st.rule50, pos.ply);
    return buffer;
}

std::string fen_of(const Position& pos) {
    char buffer[FEN_BUFFER_SIZE];
    // The std::string is built from buffer before buffer goes out of scope.
    return write_fen(pos, buffer);
}

// Mirrors the position by rank and swaps colours, then rebuilds everything derived through
// position_finish_setup.
void flip_position(Position& pos) {
    Position saved;
    PositionState savedState;
    position_copy(saved, pos, &savedState);
    position_init(pos, pos.stateBase);
    for (int sq = 0; sq < 64; ++sq) {
        const u32 p = saved.board[sq ^ 56];
        // sq ^ 56 swaps rank r with rank 7 - r on the same file, and p ^ 1 swaps colour, since
        // white codes are even and black codes odd.
        pos.board[sq] = p ? p ^ 1 : 0;
    }
    const u32 r = savedState.castling;
    // Swaps each White right with Black's: KQ (1 | 4 = 5) becomes kq (2 | 8 = 10).
    pos.state->castling = ((r & 1) << 1) | ((r & 2) >> 1) | ((r & 4) << 1) | ((r & 8) >> 1);
    // The mirrored en-passant square and the clocks come along, so that a
    // second flip gives the position back whole.
    pos.state->epSquare = savedState.epSquare == NO_SQUARE ? NO_SQUARE : savedState.epSquare ^ 56;
    pos.state->rule50 = savedState.rule50;
    pos.ply = saved.ply;
    // A rank mirror leaves files unchanged, so the castling files carry over.
    pos.rookFileQueenSide = saved.rookFileQueenSide;
    pos.rookFileKingSide = saved.rookFileKingSide;
    pos.kingFile = saved.kingFile;
    pos.sideToMove = saved.otherSide;
    pos.otherSide = saved.sideToMove;
    std::memset(pos.keyHistory, 0, sizeof pos.keyHistory);
    position_finish_setup(pos);
}

}  // namespace pelmoth
