// The evaluation driver: the cache, material and imbalance, the pawn hash, and
// the draw and scaling rules driven by the two material signatures.
#include "eval.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelto {

void PawnHash::resize(u32 entries) {
    u32 p = 1;
    while (p * 2 <= entries) p *= 2;
    free();
    // The extra 256 bytes let table_ start on a 256-byte boundary inside the allocation; raw_
    // keeps the pointer that free releases.
    const size_t bytes = static_cast<size_t>(p) * 32 + 256;
    raw_ = std::malloc(bytes);
    if (!raw_) {
        std::fprintf(stderr, "failed to allocate %u bytes for pawnhash\n", static_cast<unsigned>(bytes));
        // A failed allocation ends the program rather than leaving the table without storage.
        std::abort();
    }
    table_ = reinterpret_cast<Entry*>((reinterpret_cast<uintptr_t>(raw_) + 255) & ~static_cast<uintptr_t>(255));
    count_ = p;
    mask_ = p - 1;
    hits = misses = 0;
    std::memset(static_cast<void*>(table_), 0, static_cast<size_t>(p) * sizeof(Entry));
    table_[0].check = 1;
}

void PawnHash::free() {
    std::free(raw_);
    raw_ = nullptr;
    table_ = nullptr;
    count_ = mask_ = 0;
}

Eval::Eval(Board* board) : board_(board) {
    pawnHash_.resize(1);
    // Every cache slot starts with an all-ones key.
    for (auto& c : cache_) c = {~0ULL, 0};
}

int Eval::evaluate() {
    ++count_;
    const Board& b = *board_;
    // The side to move is mixed into the cache key because the stored score is from the mover's
    // point of view.
    const u64 k = b.key ^ static_cast<u64>(b.sideToMove);
    CacheEntry& slot = cache_[k & 4095];
    if (slot.key == k) return slot.score;
    int t = material() + patterns() + pawns();
    t += kingSafety(WHITE) - kingSafety(BLACK);
    t += pieces(WHITE) - pieces(BLACK);
    const int e = endgame();
    t += e;
    t = drawAndScale(t, e);
    // The score t is from White's point of view; the mover gets 4 more. For example, t = 30 with
    // Black to move gives -26.
    const int score = b.sideToMove == WHITE ? t + 4 : 4 - t;
    slot = {k, score};
    return score;
}

namespace {
// A square counts as dark when its file and rank indexes add up to an even number, so a1 (0 + 0)
// is dark.
bool darkSquare(int sq) { return ((fileOf(sq) + rankOf(sq)) & 1) == 0; }
}  // namespace

int Eval::drawAndScale(int t, int e) const {
    const Board& b = *board_;
    const MaterialSignature w = b.sides[WHITE].material, bl = b.sides[BLACK].material;
    if (t != 0) {
        const int strong = t > 0 ? WHITE : BLACK;
        const MaterialSignature s = strong == WHITE ? w : bl;
        const Bitboard pawns = b.sides[strong].pieces[PAWN];
        // This draw rule applies only when the pawn race found nothing (e = 0) and the stronger
        // side's pawns all stand on one rook file. For example, White's a-pawn queens on a8
        // (square 56, light), so a bishop on a dark square cannot cover it and the position is a
        // draw.
        if (e == 0) {
            const Bitboard rookFiles = FILE_A | FILE_H;
            const bool onA = (pawns & FILE_A) != 0, onH = (pawns & FILE_H) != 0;
            if (!(pawns & ~rookFiles) && !(onA && onH)) {
                bool draw = piecesOf(s) == 0;
                if (piecesOf(s) == 1 && bishopsOf(s) == 1) {
                    draw = true;
                    if (onA || onH) {
                        const int promotion = strong == WHITE ? (onA ? 56 : 63) : (onA ? 0 : 7);
                        const int bishop = lowestSquare(b.sides[strong].pieces[BISHOP]);
                        draw = darkSquare(bishop) != darkSquare(promotion);
                    }
                }
                if (draw) t = 0;
            }
        }
        // A side with no pawns, rooks or queens, and either fewer than 6 material units or no
        // bishop, gets a draw score.
        if (t != 0 && pawnsOf(s) == 0 && rooksOf(s) == 0 && queensOf(s) == 0 && (materialOf(s) < 6 || bishopsOf(s) == 0))
            t = 0;
    }
    // A position the draw rules have settled stays a draw.
    if (t == 0) return 0;
    const int wp = pawnsOf(w), bp = pawnsOf(bl);
    const int wm = materialOf(w), bm = materialOf(bl);
    if (wp == 0 && bp > 0) {
        if (t > 0 && bm + 3 >= wm) {
            t >>= 3;
        } else if (t < 0 && bp == 1 && (bishopsOf(w) || rooksOf(w) || queensOf(w))) {
            const int v = bishopsOf(w) ? 3 : rooksOf(w) ? 5 : 10;
            if (wm + 3 - v >= bm) t /= 8;
        }
    } else if (bp == 0 && wp > 0) {
        if (t < 0 && wm + 3 >= bm) {
            // Adding 7 before the shift rounds a negative score toward zero: -20 gives -2, where
            // -20 >> 3 would give -3.
            t = (t + 7) >> 3;
        } else if (t > 0 && wp == 1 && (bishopsOf(bl) || rooksOf(bl) || queensOf(bl))) {
            const int v = bishopsOf(bl) ? 3 : rooksOf(bl) ? 5 : 10;
            if (bm + 3 - v >= wm) t >>= 3;
        }
    } else if (wp == 0 && bp == 0) {
        const MaterialSignature S = w + bl;
        if (bm + 3 < wm) {
            // With no pawns on the board and a lead of more than 3 units, the score is pushed 1000
            // toward the leader, less 100 for each piece the weaker side keeps.
            t = t - 100 * piecesOf(bl) + 1000;
        } else if (wm + 3 < bm) {
            t = t + 100 * piecesOf(w) - 1000;
        } else {
            const int m = materialOf(S);
            if (m == 8) t /= 4;
            else if (m == 9 && bishopsOf(S) >= 2 && knightsOf(S) >= 1 && (bishopsOf(w) >= 2 || bishopsOf(bl) >= 2)) {
            } else t /= 16;
        }
    } else {
        // With one bishop each on opposite colours, a pawn difference of 0, 1 or 2 divides the
        // score by 4, 2 or 3; a larger difference leaves it unchanged.
        const bool lone = piecesOf(w) == 1 && bishopsOf(w) == 1 && piecesOf(bl) == 1 && bishopsOf(bl) == 1;
        if (lone && darkSquare(lowestSquare(b.sides[WHITE].pieces[BISHOP])) !=
                        darkSquare(lowestSquare(b.sides[BLACK].pieces[BISHOP]))) {
            const int d = wp > bp ? wp - bp : bp - wp;
            if (d == 0) t /= 4;
            else if (d == 1) t /= 2;
            else if (d == 2) t /= 3;
        }
    }
    return t;
}

int Eval::material() const {
    const MaterialSignature w = board_->sides[WHITE].material, b = board_->sides[BLACK].material;
    const MaterialSignature S = w + b;
    const int Mw = materialOf(w), Mb = materialOf(b);
    // For example, one pawn up with 20 material units on the board gives 1 * ((32 - 20) / 2 + 100)
    // = 106.
    int r = ((pawnsOf(w) + Mw) - (pawnsOf(b) + Mb)) * ((32 - Mw - Mb) / 2 + 100);
    const int pcS = piecesOf(S), pS = pawnsOf(S);
    if (piecesOf(w) != piecesOf(b)) r += (piecesOf(w) - piecesOf(b)) * 2 * (50 - pcS);
    if (rooksOf(w) != rooksOf(b)) {
        r += (rooksOf(w) - rooksOf(b)) * 2 * ((11 - pcS) * 2 - pS);
        if (queensOf(w) == queensOf(b)) r += 24 * ((rooksOf(b) >= 2) - (rooksOf(w) >= 2));
    }
    if (bishopsOf(w) != bishopsOf(b)) {
        r += (bishopsOf(w) - bishopsOf(b)) *
                 ((rooksOf(S) ? 12 : 0) + (knightsOf(S) >= 2 ? 8 : 0) - 4 - (((pawnsOf(w) + pawnsOf(b)) * 3) >> 1)) +
             2 * (28 - pcS) * ((bishopsOf(w) >= 2) - (bishopsOf(b) >= 2));
    }
    return r;
}

int Eval::pawns() {
    const Board& b = *board_;
    const u64 k = b.pawnKey;
    PawnHash::Entry* e = pawnHash_.slot(k);
    current_ = e;
    // Slots are chosen by the low bits of the pawn key, and the upper 32 bits are stored to
    // confirm a match. A miss rebuilds the structure, the passed-pawn set and the king shelters
    // for files b, e and g.
    const u32 check = static_cast<u32>(k >> 32);
    if (e->check != check) {
        ++pawnHash_.misses;
        e->check = check;
        e->passed = 0;
        pawnStructure(WHITE, *e);
        pawnStructure(BLACK, *e);
        static const int files[3] = {1, 4, 6};
        for (int i = 0; i < 3; ++i) {
            e->whiteShelter[i] = static_cast<i8>(kingShelter(WHITE, files[i]));
            e->blackShelter[i] = static_cast<i8>(kingShelter(BLACK, 56 + files[i]));
        }
    } else {
        ++pawnHash_.hits;
    }
    // One passed-pawn set holds both colours, and each side's own pieces split it.
    passed_[WHITE] = e->passed & b.sides[WHITE].pieces[0];
    passed_[BLACK] = e->passed & b.sides[BLACK].pieces[0];
    int wmg = e->whiteMg, weg = e->whiteEg, bmg = e->blackMg, beg = e->blackEg;
    passedPawns(WHITE, wmg, weg);
    passedPawns(BLACK, bmg, beg);
    const int Mw = materialOf(b.sides[WHITE].material), Mb = materialOf(b.sides[BLACK].material);
    // Each side's middle-game and endgame terms are blended by the opponent's material out of 32.
    // For example, White's terms count as pure middle game when Black has 32 units and as pure
    // endgame when Black has 0.
    return (Mb * wmg + (32 - Mb) * weg) / 32 - (Mw * bmg + (32 - Mw) * beg) / 32;
}

}  // namespace zelto
