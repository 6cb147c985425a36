// Standard algebraic notation: the writer and the parser that also reads
// coordinate moves.
#include <cstring>

#include "board.h"

namespace zelto {

void Board::printMove(FILE* stream, Move move) const {
    char text[16];
    moveToString(move, text);
    std::fputs(text, stream);
}

// Returns a pointer into sanBuffer, which the next call overwrites. A zero move prints "%".
// Castling to a file below 4 prints "O-O-O".
const char* Board::moveToSan(Move move) {
    if (move == 0) return "%";
    if (move & MOVE_CASTLE) return fileOf(moveTo(move)) < 4 ? "O-O-O" : "O-O";
    const int from = moveFrom(move), to = moveTo(move);
    const PieceCode p = mailbox[from];
    Move list[MAX_MOVES];
    Move* end = generateLegal(list);
    bool needFile = false, needRank = false;
    // Other legal moves by the same piece code to the same target force disambiguation: a rival on
    // the same file needs the origin rank, and any other rival needs the origin file. Both can be
    // needed at once.
    for (Move* m = list; m < end; ++m) {
        const Move other = *m & ~MOVE_MARKS;
        if (other == (move & ~MOVE_MARKS) || moveTo(other) != to || moveFrom(other) == from) continue;
        if (mailbox[moveFrom(other)] != p) continue;
        if (fileOf(moveFrom(other)) == fileOf(from)) needRank = true;
        else needFile = true;
    }
    char* q = sanBuffer;
    if ((p & 7) != PAWN) *q++ = fenLetters[p & 7];
    else if (moveCaptured(move)) needFile = true;
    if (needFile) *q++ = static_cast<char>('a' + fileOf(from));
    if (needRank) *q++ = static_cast<char>('1' + rankOf(from));
    if (moveCaptured(move)) *q++ = 'x';
    *q++ = static_cast<char>('a' + fileOf(to));
    *q++ = static_cast<char>('1' + rankOf(to));
    if (movePromotion(move)) {
        *q++ = '=';
        *q++ = moveLetters[movePromotion(move)];
    }
    *q = 0;
    return sanBuffer;
}

// Scans from right to left, so the first file and rank seen form the target and any earlier ones
// form the origin. A piece letter met before any file is a promotion. A lowercase b at the end of
// text of length 5 or more that starts with a file letter means promotion to a bishop. Two O's
// give target file 6, and three give file 2. Four coordinates with no piece letter are matched as
// a coordinate move, with no piece check. The text then has to match exactly one legal move; a
// promotion without a letter matches only a queen.
Move Board::parseSan(const char* text) {
    if (!text || !*text || *text == '%') return 0;
    const int len = static_cast<int>(std::strlen(text));
    int toFile = -1, toRank = -1, fromFile = -1, fromRank = -1, castles = 0;
    char piece = 0, promotion = 0;
    for (int i = len - 1; i >= 0; --i) {
        const char ch = text[i];
        if (ch >= 'a' && ch <= 'h') {
            if (ch == 'b' && i == len - 1 && text[0] >= 'a' && text[0] <= 'h' && len >= 5) {
                promotion = 'B';
                piece = 'P';
            } else if (toFile < 0) {
                toFile = ch - 'a';
            } else {
                fromFile = ch - 'a';
            }
        } else if (ch >= '1' && ch <= '8') {
            if (toRank < 0) toRank = ch - '1';
            else fromRank = ch - '1';
        } else if (std::strchr("BNQRnqr", ch)) {
            const char upper = ch >= 'a' ? static_cast<char>(ch - 'a' + 'A') : ch;
            if (toFile < 0) {
                promotion = upper;
                piece = 'P';
            } else {
                piece = upper;
            }
        } else if (ch == 'K' || ch == 'P') {
            piece = ch;
        } else if (ch == 'O' || ch == 'o') {
            ++castles;
        } else if (std::strchr("\t\n\r !#+-=?x", ch)) {
            continue;
        } else {
            std::fprintf(stderr, "illegal char in move %s: %i\n", text, ch);
            return 0;
        }
    }
    bool coordinate = false;
    if (!piece) {
        if (castles == 2) {
            piece = 'K';
            toFile = 6;
        } else if (castles == 3) {
            piece = 'K';
            toFile = 2;
        } else if (castles) {
            return 0;
        } else if (toFile >= 0 && toRank >= 0 && fromFile >= 0 && fromRank >= 0) {
            coordinate = true;
        } else {
            piece = 'P';
            // A pawn move needs a target file and either a target rank or an origin file, as in
            // "exd".
            if (toFile < 0 || (toRank < 0 && fromFile < 0)) return 0;
        }
    } else if (toFile < 0 || toRank < 0) {
        return 0;
    }
    Move list[MAX_MOVES];
    Move* end = generateLegal(list);
    if (end == list) return 0;
    Move found = 0;
    for (Move* m = list; m < end; ++m) {
        const int from = moveFrom(*m), to = moveTo(*m);
        if (toFile >= 0 && fileOf(to) != toFile) continue;
        if (toRank >= 0 && rankOf(to) != toRank) continue;
        if (fromFile >= 0 && fileOf(from) != fromFile) continue;
        if (fromRank >= 0 && rankOf(from) != fromRank) continue;
        if (!coordinate && piece && fenLetters[mailbox[from] & 7] != piece) continue;
        if (movePromotion(*m) && moveLetters[movePromotion(*m)] != (promotion ? promotion : 'Q')) continue;
        if (castles && !(*m & MOVE_CASTLE)) continue;
        // A second match makes the text ambiguous; both moves are reported and 0 is returned.
        if (found) {
            std::fprintf(stderr, "ambiguous move: ");
            printMove(stderr, found);
            std::fprintf(stderr, " _and_ ");
            printMove(stderr, *m);
            std::fprintf(stderr, "\n");
            return 0;
        }
        found = *m;
    }
    return found;
}

}  // namespace zelto
