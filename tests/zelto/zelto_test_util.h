// Shared set-up of Zelto's unit tests: the constant tables once, boards from
// FEN, and the move list of a position as coordinate texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bitboard.h"
#include "board.h"

namespace zelto_test {

inline void initTables() {
    static const bool ready = [] {
        zelto::initBitboards();
        zelto::initCastlingKeys();
        return true;
    }();
    (void)ready;
}

// Boards are large (their histories): keep them on the heap.
inline std::unique_ptr<zelto::Board> boardFrom(const std::string& fen) {
    initTables();
    auto b = std::make_unique<zelto::Board>();
    b->clear();
    EXPECT_EQ(b->setFen(fen.c_str()), 1) << fen;
    return b;
}

inline std::string text(const zelto::Board& b, zelto::Move m) {
    char buf[16];
    b.moveToString(m, buf);
    return buf;
}

inline std::vector<zelto::Move> legalMoves(zelto::Board& b) {
    zelto::Move list[zelto::MAX_MOVES];
    const int n = static_cast<int>(b.generateLegal(list) - list);
    std::vector<zelto::Move> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = list[i];
    return out;
}

// The move with this short text ("e2e4", "Ng1f3", "e7e8=Q", "O-O"), or 0.
inline zelto::Move findMove(zelto::Board& b, const std::string& t) {
    for (zelto::Move m : legalMoves(b))
        if (text(b, m) == t) return m;
    return 0;
}

}  // namespace zelto_test
