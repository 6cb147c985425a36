// Start-up tables of keys, piece letters, piece values and piece-square values.
#pragma once

#include "board/bitboard.h"
#include "base/types.h"

namespace pelmoth {

extern u64 zobrist_psq[16][64];
extern u64 zobrist_castle[16];
extern u64 zobrist_ep[8];
extern u64 zobrist_side[2];
extern PackedScore psq_table[16][64];
extern PackedScore piece_value[16];
extern u32 phase_weight_of[16];

// The additive lagged-Fibonacci generator that draws the keys.
class LaggedFibonacci {
public:
    LaggedFibonacci() { seed(); }
    void seed();
    u32 next();
    u64 next64();

private:
    u64 y_[55];
    int k_ = 54;
    int j_ = 23;
};

void init_char_to_piece();
void init_zobrist();
void init_psq_tables();
void init_piece_values();

char piece_char(u32 code);
char piece_char_white(u32 code);
char piece_char_black(u32 code);
u32 char_to_piece(char c);
const char* piece_type_name(u32 type);

PackedScore psq_sum(u32 code, Bitboard squares);

}  // namespace pelmoth
