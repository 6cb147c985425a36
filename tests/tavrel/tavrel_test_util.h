// Helpers shared by the Tavrel unit tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval.h"
#include "geometry.h"
#include "keys.h"
#include "movegen.h"
#include "position.h"

namespace tavrel_test {

using namespace tavrel;

// Builds the start-up tables once per test program.
inline void init_tables() {
    static const bool done = [] {
        tavrel::attack_tables_init();
        tavrel::zobrist_init();
        tavrel::eval_init();
        return true;
    }();
    (void)done;
}

// The position of `fen` with pst_sum and phase set as the think driver sets them.
inline tavrel::position from_fen(const char* fen) {
    init_tables();
    tavrel::position pos{};
    EXPECT_EQ(tavrel::position_set_fen(pos, fen), 1) << fen;
    pos.pst_sum = tavrel::compute_pst_sum(pos);
    pos.phase = tavrel::compute_phase(pos);
    return pos;
}

// Board turned top to bottom with the colours exchanged, the other side to move.
inline tavrel::position colour_mirror(const tavrel::position& p) {
    using namespace tavrel;
    position m = p;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 7; ++k) m.pieces[c ^ 1][k] = __builtin_bswap64(p.pieces[c][k]);
    m.moved = __builtin_bswap64(p.moved);
    m.ep = __builtin_bswap64(p.ep);
    m.ply = p.ply ^ 1;
    m.parent = nullptr;
    m.key = compute_key(m);
    m.pawn_key = compute_pawn_key(m);
    m.material_key = compute_material_key(m);
    m.pst_sum = compute_pst_sum(m);
    m.phase = compute_phase(m);
    return m;
}

inline std::string text(tavrel::move m) {
    char t[6];
    tavrel::move_to_text(m, t);
    return t;
}

inline int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

inline std::vector<tavrel::move> generated(const tavrel::position& pos) {
    std::vector<tavrel::move> list(tavrel::MAX_MOVES);
    list.resize(static_cast<size_t>(tavrel::generate_moves(pos, list.data())));
    return list;
}

// The generated move whose text is `t`; fails the test and gives 0 when none is.
inline tavrel::move find_move(const tavrel::position& pos, const std::string& t) {
    for (tavrel::move m : generated(pos))
        if (text(m) == t) return m;
    ADD_FAILURE() << "no move " << t;
    return 0;
}

// The texts of the legal moves of `pos`, in the generator's order.
inline std::vector<std::string> legal_texts(const tavrel::position& pos) {
    std::vector<std::string> out;
    for (tavrel::move m : generated(pos)) {
        tavrel::position child;
        tavrel::make_move(pos, child, m);
        if (!tavrel::king_attacked(child, tavrel::side_to_move(pos))) out.push_back(text(m));
    }
    return out;
}

inline std::vector<std::string> texts(const std::vector<tavrel::move>& moves) {
    std::vector<std::string> out;
    for (tavrel::move m : moves) out.push_back(text(m));
    return out;
}

// The placement, side to move and en-passant square of `pos`, for failure messages.
inline std::string describe(const tavrel::position& pos) {
    static const char letters[2][8] = {{'.', 'P', 'N', 'B', 'R', 'Q', 'K', '?'}, {'.', 'p', 'n', 'b', 'r', 'q', 'k', '?'}};
    std::string out;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const int sq = r * 8 + f;
            char c = 0;
            for (int colour = 0; colour < 2 && !c; ++colour)
                if (const int k = tavrel::kind_on(pos, colour, sq)) c = letters[colour][k];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            out += c;
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (r) out += '/';
    }
    out += tavrel::side_to_move(pos) ? " b" : " w";
    if (pos.ep) out += " ep " + std::to_string(tavrel::bit_scan_forward(pos.ep));
    return out;
}

}  // namespace tavrel_test
