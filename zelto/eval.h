// The static evaluation: material with imbalance and draw rules, pawn
// structure through the pawn hash, king shelter and safety, patterns, piece
// terms and pawn races, cached per position.
#pragma once

#include "board.h"

namespace zelto {

class PawnHash {
public:
    struct Entry {
        Bitboard passed;
        u32 check;
        i16 whiteMg, whiteEg;
        i8 whiteShelter[3];  // king on b1, e1, g1
        i16 blackMg, blackEg;
        i8 blackShelter[3];  // king on b8, e8, g8
    };

    PawnHash() = default;
    ~PawnHash() { free(); }
    PawnHash(const PawnHash&) = delete;
    PawnHash& operator=(const PawnHash&) = delete;

    void resize(u32 entries);
    void free();
    Entry* slot(u64 pawnKey) const { return table_ + (static_cast<u32>(pawnKey) & mask_); }
    u32 entries() const { return count_; }

    u32 hits = 0, misses = 0;

private:
    Entry* table_ = nullptr;
    u32 count_ = 0, mask_ = 0;
    void* raw_ = nullptr;
};

class Eval {
public:
    explicit Eval(Board* board);

    int evaluate();
    int material() const;
    int pawns();
    int patterns() const;
    int kingSafety(int side);
    int pieces(int side) const;
    void pawnStructure(int side, PawnHash::Entry& entry) const;
    int kingShelter(int side, int square) const;
    void passedPawns(int side, int& mg, int& eg) const;
    int endgame() const;
    int endgameTerms(int side) const;

    PawnHash& pawnHash() { return pawnHash_; }
    u32 evaluations() const { return count_; }
    void resetCount() { count_ = 0; }

private:
    struct CacheEntry {
        u64 key;
        i32 score;
    };
    int drawAndScale(int t, int e) const;

    Board* board_;
    PawnHash pawnHash_;
    u32 count_ = 0;
    PawnHash::Entry* current_ = nullptr;
    Bitboard passed_[2] = {0, 0};
    i32 shelter_[2] = {0, 0};
    CacheEntry cache_[4096];
};

}  // namespace zelto
