// The transposition table: buckets of four 16-byte slots in one cache line,
// aged by a generation that advances once per search.
#pragma once

#include "board.h"
#include "searchstats.h"

namespace zelto {

constexpr u8 BOUND_EXACT = 1, BOUND_LOWER = 2, BOUND_UPPER = 3;

// Scores beyond +-3000 are mate scores, kept relative to the storing node.
inline int scoreToTt(int score, int ply) { return score > 3000 ? score + ply : score < -3000 ? score - ply : score; }
inline int scoreFromTt(int score, int ply) { return score >= 3001 ? score - ply : score < -3000 ? score + ply : score; }

class Tt {
public:
#pragma pack(push, 1)
    struct Entry {
        u32 check;
        u32 move;
        i16 score;
        i16 depth;
        i16 eval;
        u8 generation;
        u8 bound;
    };
#pragma pack(pop)
    static_assert(sizeof(Entry) == 16);

    static Tt& instance();
    bool probe(const Board& board, Entry& out) const;
    void store(const Board& board, Entry entry, SearchStats* stats);
    bool remove(const Board& board);
    void clear();
    u32 resize(u32 kilobytes);
    void free();
    void newGeneration() { ++generation_; }
    u32 entries() const { return entryCount_; }
    u32 byteSize() const { return byteSize_; }
    u8 generation() const { return generation_; }
    void prefetch(const Board& board) const { __builtin_prefetch(table_ + home(board)); }

private:
    u32 home(const Board& b) const {
        return static_cast<u32>((b.key + 4 * static_cast<u64>(b.sideToMove)) & indexMask_);
    }
    static u32 checkOf(const Board& b) { return static_cast<u32>(b.key >> 32) ^ static_cast<u32>(b.key); }

    Entry* table_ = nullptr;
    u32 byteSize_ = 0;
    u32 entryCount_ = 0;
    u32 indexMask_ = 0;
    void* raw_ = nullptr;
    u8 generation_ = 0;
};

}  // namespace zelto
