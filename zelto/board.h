// The position: bitboards per colour and type, a square board of piece codes,
// Zobrist and pawn keys, castling rights, the en-passant square, the attack
// information of legal move generation, and the move and key history.
#pragma once

#include <cstdio>

#include "bitboard.h"
#include "refstring.h"

namespace zelto {

// Colour bit (8 White, 16 Black) | type.
using PieceCode = u8;
enum PieceType { EMPTY = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// to 0-7, from 8-15, captured code 16-23, promotion type 24-26, en passant 27,
// castling 28, double push 29, search marks 30-31.
using Move = u32;
constexpr Move MOVE_EP = 1u << 27;
constexpr Move MOVE_CASTLE = 1u << 28;
constexpr Move MOVE_DOUBLE = 1u << 29;
constexpr Move MOVE_MARKS = 3u << 30;
constexpr Move MOVE_SPECIAL = 0x1F000000u;  // bits 24-28
constexpr int MAX_MOVES = 256;
constexpr int HISTORY = 1024;
// A game that grows past GAME_PLY_LIMIT plies keeps only its last
// GAME_PLY_KEEP, so that a search from it always fits into the history.
constexpr int GAME_PLY_LIMIT = HISTORY - 2 * 128 - 8;
constexpr int GAME_PLY_KEEP = 200;

inline int moveTo(Move m) { return m & 0xFF; }
inline int moveFrom(Move m) { return (m >> 8) & 0xFF; }
inline PieceCode moveCaptured(Move m) { return static_cast<PieceCode>((m >> 16) & 0xFF); }
inline int movePromotion(Move m) { return (m >> 24) & 7; }
inline Move makeMoveCode(int from, int to, PieceCode captured = 0) {
    return static_cast<Move>(to) | static_cast<Move>(from) << 8 | static_cast<Move>(captured) << 16;
}
// No capture, promotion or en passant.
inline bool isQuiet(Move m) { return (m & 0x0FFF0000u) == 0; }

// Non-pawn material 0-7, pawns 8-11, knights 12-15, bishops 16-19, rooks
// 20-23, queens 24-27, pieces 28-31.
using MaterialSignature = u32;
extern const u32 materialIncrement[8];

inline int materialOf(MaterialSignature m) { return m & 0xFF; }
inline int pawnsOf(MaterialSignature m) { return (m >> 8) & 15; }
inline int knightsOf(MaterialSignature m) { return (m >> 12) & 15; }
inline int bishopsOf(MaterialSignature m) { return (m >> 16) & 15; }
inline int rooksOf(MaterialSignature m) { return (m >> 20) & 15; }
inline int queensOf(MaterialSignature m) { return (m >> 24) & 15; }
inline int piecesOf(MaterialSignature m) { return (m >> 28) & 15; }

extern u64 pieceKeys[16][64];
extern u64 castlingKeys[16];
extern const u8 castlingMask[64];
extern const int pawnPush[2];

void initCastlingKeys();

// Piece letters by type: FEN (" PNBRQK"), move text without a pawn letter
// ("  NBRQK") and the board drawing's black pieces (" pnbrqk").
extern const char fenLetters[8];
extern const char moveLetters[8];
extern const char drawLetters[8];

// Exchange values by piece type.
extern const int seeValue[8];

// The fields a move changes that are cheaper to copy before it than to undo:
// every caller saves them before a move and hands them back to the take-back.
struct BoardState {
    u64 pawnKey;
    Bitboard attacked;          // squares the side not to move attacks (mover's king taken off)
    Bitboard kingBlockers[2];   // lone pieces between each king and an enemy slider
    u16 irreversiblePly;        // last ply that cannot be repeated (capture, pawn or null move)
    u8 castling;                // K 1, k 2, Q 4, q 8
    u8 epSquare;                // square of a pawn that can be taken en passant, 0 for none
};

class Board : public BoardState {
public:
    struct Side {
        Bitboard pieces[8];  // 0 all, then by type
        i32 kingSquare;
        MaterialSignature material;
    };
    using State = BoardState;

    Side sides[2];
    PieceCode mailbox[64];
    Bitboard occupied;
    u64 key;
    i32 sideToMove;
    i32 ply;
    u32 moves[HISTORY];
    u64 keys[HISTORY];

    void clear();
    void putPiece(int colour, int type, int square);

    State saveState() const { return *this; }
    void restoreState(const State& s) { static_cast<State&>(*this) = s; }

    Move makeMove(Move move);
    void unmakeMove(Move move, const State& state);
    void unmakeMoves(int n, const State& state);
    void makeNullMove();
    void unmakeNullMove(const State& state);
    // Drops the oldest history entries so that long games never run past the
    // end of the history arrays (keeps what repetition tests can reach).
    void trimHistory(int keep);
    // Every move the front end makes on the game board (and the start of a
    // search) goes through this, whatever the length of the game.
    void keepHistoryRoom() {
        if (ply > GAME_PLY_LIMIT) trimHistory(GAME_PLY_KEEP);
    }

    void updateAttacks();
    Bitboard attackMap(int colour) const;
    Bitboard computeKingBlockers(int colour) const;
    Bitboard attackers(int colour, int square) const;
    bool isPseudoLegal(Move move) const;
    bool inCheck() const { return (attacked & squareMask[sides[sideToMove].kingSquare]) != 0; }
    // Checkers of the side to move's king, computed afresh.
    Bitboard checkers() const;

    // Move generation (legal moves only).
    Move* generateLegal(Move* list);
    Move* generateMoves(Move* list) const;
    Move* generateEvasions(Move* list) const;
    Move* generateCaptures(Move* list, int threshold) const;
    Move* generateChecks(Move* list, int threshold) const;

    // Static exchange, mate in one, threats.
    int see(Move move) const;
    int seeSquare(int square) const;
    Move findMateInOne(int defender) const;
    int threats(int side) const;

    // Text.
    int setFen(const char* text);
    RefString getFen() const;
    char* moveToString(Move move, char* buffer) const;
    void print(FILE* stream, bool hexMode) const;
    const char* moveToSan(Move move);
    Move parseMove(const char* text) { return parseSan(text); }
    Move parseSan(const char* text);
    void printMove(FILE* stream, Move move) const;

    // Sound setup: one king each, no pawn on the first or last rank, the side
    // not to move not in check, at most 16 pieces a side.
    bool isSoundSetup() const;

private:
    int readFen(const char* text);
    void restoreCaptured(Move move, int square);
    char sanBuffer[16];
};

}  // namespace zelto
