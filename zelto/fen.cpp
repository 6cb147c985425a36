// FEN reader and writer, the short move text and the board drawing.
#include <cstring>

#include "board.h"

namespace zelto {

// Indexed by piece type: fenLetters holds the White and FEN letters, moveLetters leaves pawns
// blank for move text, and drawLetters holds the lowercase Black letters.
const char fenLetters[8] = " PNBRQK";
const char moveLetters[8] = "  NBRQK";
const char drawLetters[8] = " pnbrqk";

// Parses the FEN fields in order and returns 1 on success. On error it returns 0 with a message on
// stderr and may leave this board half-built. Fields after the placement may be missing.
int Board::readFen(const char* text) {
    clear();
    const char* p = text;
    int rank = 7, file = 0;
    for (; *p && *p != ' '; ++p) {
        // A rank index below zero means more than eight ranks were given.
        if (rank < 0) {
            std::fprintf(stderr, "fen too long\n");
            return 0;
        }
        const char ch = *p;
        if (ch == '/') {
            --rank;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            if (file > 8) {
                // A rank that runs past the h-file.
                std::fprintf(stderr, "invalid char in fen: %c\n", ch);
                return 0;
            }
        } else {
            // A letter's position in the table is its piece type; e.g. 'n' sits at the same index
            // in drawLetters as 'N' in fenLetters.
            const char* w = std::strchr(fenLetters + 1, ch);
            const char* b = std::strchr(drawLetters + 1, ch);
            // A piece cannot be placed once the file count has passed the h-file.
            if (!ch || (!w && !b) || file > 7) {
                std::fprintf(stderr, "invalid char in fen: %c\n", ch);
                return 0;
            }
            const int colour = w ? WHITE : BLACK;
            const int type = static_cast<int>(w ? w - fenLetters : b - drawLetters);
            putPiece(colour, type, rank * 8 + file);
            ++file;
        }
    }
    while (*p == ' ') ++p;
    if (*p) {
        if (*p == 'w') sideToMove = WHITE;
        else if (*p == 'b') sideToMove = BLACK;
        else {
            std::fprintf(stderr, "fen: invalid stm: %c\n", *p);
            return 0;
        }
        ++p;
        while (*p == ' ') ++p;
        // Rights bits are K=1, k=2, Q=4 and q=8. A letter is kept only when the king and rook
        // stand on their home squares. A wrong letter is only reported, but an unknown letter
        // fails the parse. The '-' case advances p itself because break skips the loop's
        // increment.
        for (; *p; ++p) {
            const char ch = *p;
            if (ch == '-' || ch == ' ') {
                ++p;
                break;
            }
            int right = 0, kingSq = 0, rookSq = 0;
            switch (ch) {
                case 'K': right = 1, kingSq = 4, rookSq = 7; break;
                case 'Q': right = 4, kingSq = 4, rookSq = 0; break;
                case 'k': right = 2, kingSq = 60, rookSq = 63; break;
                case 'q': right = 8, kingSq = 60, rookSq = 56; break;
                default:
                    std::fprintf(stderr, "setFen(): illegal castling char: %c\n", ch);
                    return 0;
            }
            const int colour = ch >= 'a' ? BLACK : WHITE;
            if (mailbox[kingSq] == (KING | (8 << colour)) && mailbox[rookSq] == (ROOK | (8 << colour)))
                castling |= right;
            else
                std::fprintf(stderr, "castling %c invalid\n", ch);
        }
        // The hash takes in the final rights mask once.
        key ^= castlingKeys[castling];
        while (*p == ' ') ++p;
        if (*p) {
            const char f = *p++;
            // With '-' in the field, the second character read is the separator after it.
            if (*p) {
                const char r = *p++;
                if (f != '-') {
                    // Only a1 gives an index of zero, and zero is the value getFen treats as no
                    // square.
                    if (f < 'a' || f > 'h' || r < '1' || r > '8' || (f - 'a') + 8 * (r - '1') <= 0) {
                        std::fprintf(stderr, "setFen() invalid ep square\n");
                        return 0;
                    }
                    int sq = (f - 'a') + 8 * (r - '1');
                    // Either the passed-over square or the pawn's own square is accepted, and both
                    // are turned into the pawn's square; e.g. e3 (20) becomes e4 (28).
                    if (rankOf(sq) == 2) sq += 8;
                    else if (rankOf(sq) == 5) sq -= 8;
                    // Only a pawn that can just have made a double step of the
                    // side not to move can be taken en passant.
                    const int mover = sideToMove ^ 1;
                    // The square is stored only if the side that just moved has a pawn there on
                    // its fourth rank and both squares it passed over are empty. Otherwise the
                    // field is dropped without an error.
                    if (rankOf(sq) == (mover == WHITE ? 3 : 4) && mailbox[sq] == (PAWN | (8 << mover)) &&
                        !(occupied & (squareMask[sq - pawnPush[mover]] | squareMask[sq - 2 * pawnPush[mover]]))) {
                        epSquare = static_cast<u8>(sq);
                        // The en passant file is hashed with row 0 of pieceKeys, indexed by file
                        // alone.
                        key ^= pieceKeys[0][epSquare & 7];
                    }
                }
            }
        }
        while (*p == ' ') ++p;
        // The halfmove and move counters are skipped, not stored.
        for (int counter = 0; counter < 2 && *p; ++counter) {
            while (*p >= '0' && *p <= '9') ++p;
            if (*p == ' ' || *p == '-') ++p;
            while (*p == ' ') ++p;
        }
        // Leftover text is printed, but the parse still succeeds.
        if (*p) std::printf("unparsed: %s\n", p);
    }
    updateAttacks();
    return 1;
}

// Needs one king per side, at most 16 pieces and 8 pawns per side, and no pawn on rank 1 or 8. The
// side that is not to move must not be in check, and the two kings must not touch.
bool Board::isSoundSetup() const {
    for (int c = 0; c < 2; ++c) {
        if (popCount(sides[c].pieces[KING]) != 1) return false;
        if (popCount(sides[c].pieces[0]) > 16 || popCount(sides[c].pieces[PAWN]) > 8) return false;
    }
    if ((sides[0].pieces[PAWN] | sides[1].pieces[PAWN]) & (rankMask[0] | rankMask[7])) return false;
    // The side that has just moved cannot be in check.
    return !attackers(sideToMove, sides[sideToMove ^ 1].kingSquare) &&
           !(kingAttacks[sides[0].kingSquare] & sides[1].pieces[KING]);
}

int Board::setFen(const char* text) {
    // Read into a scratch board: a refused text leaves this board unchanged.
    static thread_local Board scratch;
    // A null text or a parse error returns 0, and so does an impossible position below; in each
    // case this board stays as it was.
    if (!text || !scratch.readFen(text)) return 0;
    if (!scratch.isSoundSetup()) {
        std::fprintf(stderr, "fen: impossible position\n");
        return 0;
    }
    // The accepted position is copied byte for byte over this board.
    std::memcpy(static_cast<void*>(this), &scratch, sizeof(Board));
    return 1;
}

// Builds the FEN in a 96-byte buffer, long enough for the longest placement plus the other fields.
// The counters written are ply minus irreversiblePly and the raw ply.
RefString Board::getFen() const {
    RefString out = RefString::allocate(1);
    char buf[96];
    int n = 0;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const PieceCode p = mailbox[r * 8 + f];
            if (!p) {
                ++empty;
                continue;
            }
            if (empty) buf[n++] = static_cast<char>('0' + empty);
            empty = 0;
            const char ch = fenLetters[p & 7];
            // The colour bit 16 makes p>>4 nonzero for Black, so its letter is turned to
            // lowercase.
            buf[n++] = (p >> 4) ? static_cast<char>(ch - 'A' + 'a') : ch;
        }
        if (empty) buf[n++] = static_cast<char>('0' + empty);
        if (r) buf[n++] = '/';
    }
    buf[n++] = ' ';
    buf[n++] = sideToMove ? 'b' : 'w';
    buf[n++] = ' ';
    if (!castling) buf[n++] = '-';
    if (castling & 1) buf[n++] = 'K';
    if (castling & 4) buf[n++] = 'Q';
    if (castling & 2) buf[n++] = 'k';
    if (castling & 8) buf[n++] = 'q';
    buf[n++] = ' ';
    if (epSquare) {
        buf[n++] = static_cast<char>('a' + fileOf(epSquare));
        buf[n++] = static_cast<char>('1' + rankOf(epSquare));
    } else {
        buf[n++] = '-';
    }
    n += std::snprintf(buf + n, sizeof(buf) - n, " %d %d", ply - irreversiblePly, ply);
    out.append(buf, static_cast<u32>(n));
    return out;
}

// Writes long algebraic text: '%' for the null move, and O-O or O-O-O chosen by the target file.
// It returns a pointer to the terminating zero so that callers can append.
char* Board::moveToString(Move move, char* buffer) const {
    char* p = buffer;
    const int from = moveFrom(move), to = moveTo(move);
    if (move == 0) {
        *p++ = '%';
    } else if (move & MOVE_CASTLE) {
        std::memcpy(p, fileOf(to) < 4 ? "O-O-O" : "O-O", fileOf(to) < 4 ? 5 : 3);
        p += fileOf(to) < 4 ? 5 : 3;
    } else {
        // When the from square is empty, as after the move has been made, the piece is read from
        // the target square instead.
        const PieceCode piece = mailbox[from] ? mailbox[from] : mailbox[to];
        if ((piece & 7) > PAWN) *p++ = moveLetters[piece & 7];
        *p++ = static_cast<char>('a' + fileOf(from));
        *p++ = static_cast<char>('1' + rankOf(from));
        if (moveCaptured(move)) *p++ = 'x';
        *p++ = static_cast<char>('a' + fileOf(to));
        *p++ = static_cast<char>('1' + rankOf(to));
        if (movePromotion(move)) {
            *p++ = '=';
            *p++ = moveLetters[movePromotion(move)];
        }
    }
    *p = 0;
    return p;
}

void Board::print(FILE* stream, bool hexMode) const {
    if (!stream) return;
    const char* sep = "   +---+---+---+---+---+---+---+---+";
    // The move list shows at most the last 24 plies.
    const int s = ply - 24 > 0 ? ply - 24 : 0;
    std::fprintf(stream, "\n");
    for (int line_ = 0; line_ < 17; ++line_) {
        const bool isRank = line_ & 1;
        const int r = 7 - line_ / 2;
        if (!isRank) {
            std::fprintf(stream, "%s", sep);
        } else {
            std::fprintf(stream, " %i ", r + 1);
            for (int f = 0; f < 8; ++f) {
                const PieceCode p = mailbox[r * 8 + f];
                if (hexMode) std::fprintf(stream, "| %2x", p);
                else if (!p) std::fprintf(stream, "|   ");
                else if (p >> 4) std::fprintf(stream, "|*%c*", drawLetters[p & 7]);
                else std::fprintf(stream, "|(%c)", fenLetters[p & 7]);
            }
            std::fprintf(stream, "|");
        }
        if (isRank && r == 0) {
            const int w = materialOf(sides[0].material) + pawnsOf(sides[0].material);
            const int b = materialOf(sides[1].material) + pawnsOf(sides[1].material);
            std::fprintf(stream, "  %i-%i=%i ", w, b, w - b);
            if (sides[0].material != sides[1].material) {
                std::fprintf(stream, " ");
                static const int order[5] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
                for (int c = 0; c < 2; ++c)
                    for (int type : order) {
                        // Each type's count is read from a 4-bit field of the material signature
                        // at bit 4+4*type, with pawns at bit 8. The surplus each side has over the
                        // other is printed, uppercase for White and lowercase for Black.
                        const int shift = type == PAWN ? 8 : 4 + 4 * type;
                        int diff = static_cast<int>((sides[c].material >> shift) & 15) -
                                   static_cast<int>((sides[c ^ 1].material >> shift) & 15);
                        for (; diff > 0; --diff) std::fprintf(stream, "%c", c ? drawLetters[type] : fenLetters[type]);
                    }
            }
        } else if (line_ >= 1 && line_ <= 12) {
            // Two plies a line, from the rank-8 line down to the line below rank 3.
            const int first = s + 1 + 2 * (line_ - 1);
            if (first <= ply) {
                char text[16];
                moveToString(moves[first], text);
                // moves[] is indexed by ply, and the move number is (ply>>1)+1; e.g. plies 1 and 2
                // share number 1.
                std::fprintf(stream, "  %2i. %-6s", (first >> 1) + 1, text);
                if (first + 1 <= ply) {
                    moveToString(moves[first + 1], text);
                    std::fprintf(stream, " %-6s", text);
                } else {
                    std::fprintf(stream, " ...");
                }
            }
        }
        std::fprintf(stream, "\n");
    }
    std::fprintf(stream, "     a   b   c   d   e   f   g   h\n\n");
    const RefString fen = getFen();
    std::fprintf(stream, "%s\n", fen.c_str());
    // The 64-bit keys are printed as two 32-bit hexadecimal halves.
    std::fprintf(stream, " hash=%08x%08x\n", static_cast<unsigned>(key >> 32), static_cast<unsigned>(key));
    std::fprintf(stream, "phash=%08x%08x\n", static_cast<unsigned>(pawnKey >> 32), static_cast<unsigned>(pawnKey));
}

}  // namespace zelto
