// Helpers shared by the Ostrevan unit tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "eval.h"
#include "movegen.h"
#include "position.h"

namespace ostrevan_test {

using namespace ostrevan;

// Builds the start-up tables once per test program.
inline void init_tables() {
    static const bool done = [] {
        ostrevan::init_evaluation();
        return true;
    }();
    (void)done;
}

inline position from_fen(const char* fen) {
    init_tables();
    position p;
    EXPECT_TRUE(parse_fen(p, fen)) << fen;
    return p;
}

inline std::string text(packed_move m) { return move_to_text(m); }

// Texts of a list's moves in list order.
inline std::vector<std::string> texts(const move_list& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.count; ++i) out.push_back(text(l.moves[i].move));
    return out;
}

inline std::vector<std::string> legal_texts(const position& p) {
    move_list l;
    generate_legal_moves(p, l, true);
    return texts(l);
}

inline packed_move find_move(const position& p, const char* t) {
    move_list l;
    generate_legal_moves(p, l, true);
    return move_from_text(l, t);
}

// Plays `moves` (coordinate text) on the position; the key history grows with them.
inline void play(position& p, std::initializer_list<const char*> moves) {
    for (const char* t : moves) {
        const packed_move m = find_move(p, t);
        ASSERT_NE(m, 0u) << t;
        undo_record u;
        make_move(p, u, m);
    }
}

// The position with colours exchanged and the board turned top to bottom.
inline std::string mirrored_fen(const position& p) {
    std::string fen;
    for (int rank = 0; rank < 8; ++rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = make_square(file, rank);
            const int kind = p.board[sq];
            if (!kind) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty), empty = 0;
            const char c = ".PNBRQK"[kind];
            fen += square_is_black(sq, p) ? c : char(c + 32);
        }
        if (empty) fen += char('0' + empty);
        if (rank < 7) fen += '/';
    }
    fen += p.side == WHITE ? " b " : " w ";
    std::string castle;
    if (p.castle & 4) castle += 'K';
    if (p.castle & 8) castle += 'Q';
    if (p.castle & 1) castle += 'k';
    if (p.castle & 2) castle += 'q';
    fen += castle.empty() ? "-" : castle;
    fen += ' ';
    if (p.ep >= 0) {
        fen += char('a' + file_of(p.ep));
        fen += char('1' + (7 - rank_of(p.ep)));
    } else {
        fen += '-';
    }
    return fen + " 0 1";
}

// A deterministic generator for random play.
struct rng {
    unsigned long long s;
    explicit rng(unsigned long long seed) : s(seed) {}
    unsigned next() {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return unsigned(s >> 11);
    }
};

}  // namespace ostrevan_test
