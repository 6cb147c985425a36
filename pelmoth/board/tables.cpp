/*
 * Fills the start-up tables the board code reads. The Zobrist keys are drawn in a fixed order from
 * a seeded lagged-Fibonacci generator, so every run gets the same keys. Alongside them come the
 * two-way map between piece codes and letters, piece-square scores spread from a quarter-board
 * source, and piece values with phase weights. Each table stays zero until its init function runs,
 * so char_to_piece returns 0 for every letter before init_char_to_piece. Piece codes run 2..13
 * with white even and black odd, and every lookup here relies on that layout.
 */
#include "board/tables.h"

namespace pelmoth {

u64 zobrist_psq[16][64];
u64 zobrist_castle[16];
u64 zobrist_ep[8];
u64 zobrist_side[2];
PackedScore psq_table[16][64];
PackedScore piece_value[16];
u32 phase_weight_of[16];

namespace {

// Indexed by piece code: code 6 gives 'N' and code 7 'n', while codes 0, 1, 14 and 15 are spaces.
const char kPieceLetters[] = "  PpKkNnBbRrQq  ";
// Inverse of kPieceLetters; letters that name no piece map to 0.
u8 char_piece[256];

// Fixed start words, so the generator and the keys it draws are the same on every run.
const u32 kSeed[55] = {
    0x5414D5F4, 0xB3935330, 0xD0773E27, 0xAC62A182, 0x5DB20C92, 0xC1E618AC, 0xD003926A, 0x171FA3B3,
    0x9AD12101, 0x762172C1, 0xBC5D9DC3, 0x07B72A70, 0x6E5AC890, 0xF7BE54D1, 0x0D6332FA, 0x56BA8FBE,
    0xEBA585EC, 0x571421C5, 0x96B3C079, 0x12EB9B92, 0xC07C0978, 0x0700C5BD, 0x31A43513, 0x74EBA4AA,
    0x4EC55DB5, 0x2C91C2E9, 0x208771F6, 0x304EE204, 0x1E004673, 0xF3AC22F9, 0xA8561FEB, 0xDED13435,
    0xD03E7513, 0xDAE66BC2, 0x01C20BE1, 0x46638997, 0xFB26CE62, 0x01F87FC3, 0xC0016099, 0x44429270,
    0xB04F4481, 0xF31B8AD7, 0x86DD7A46, 0x03E72091, 0x96A22589, 0x74DCB7D4, 0x12D0FC03, 0x474A16E8,
    0x2FF5717C, 0x54BDED92, 0x783A9487, 0xE767978C, 0x3052D5CD, 0x16ECA191, 0x8EAF6D15,
};

// Files a..d of each rank, rank 1 first; files e..h mirror them. Per type
// (pawn, king, knight, bishop, rook, queen): the middle-game then the end-game rows.
const short kPsqSource[6][2][8][4] = {
    {{{0, 0, 0, 0}, {-58, -28, -12, 5}, {-56, -25, -10, 7}, {-53, -23, -7, 10},
      {-48, -17, -2, 15}, {-46, -15, 0, 17}, {-43, -12, 2, 20}, {0, 0, 0, 0}},
     {{0, 0, 0, 0}, {-17, -23, -28, -33}, {-17, -23, -28, -33}, {-15, -20, -25, -30},
      {-12, -17, -23, -28}, {-10, -15, -20, -25}, {-5, -10, -15, -20}, {0, 0, 0, 0}}},
    {{{112, 125, 48, -2}, {104, 117, 40, -10}, {97, 110, 33, -17}, {89, 102, 25, -25},
      {76, 89, 12, -38}, {64, 76, 0, -51}, {38, 51, -25, -76}, {12, 25, -51, -102}},
     {{-186, -128, -87, -71}, {-102, -38, -7, 7}, {-74, -20, 17, 33}, {-58, -5, 33, 56},
      {-46, 7, 46, 69}, {-61, -7, 30, 46}, {-89, -25, 5, 20}, {-135, -76, -35, -20}}},
    {{{-148, -107, -79, -69}, {-92, -51, -23, -12}, {-51, -10, 17, 28}, {-28, 12, 40, 51},
      {-12, 28, 56, 66}, {-17, 23, 51, 61}, {-40, 0, 28, 38}, {-307, -53, -25, -15}},
     {{-56, -43, -30, -23}, {-38, -20, -10, -5}, {-25, -10, 2, 7}, {-15, -2, 10, 20},
      {-10, 2, 15, 25}, {-7, 7, 20, 25}, {-20, -2, 7, 12}, {-38, -25, -12, -5}}},
    {{{-17, -20, -28, -33}, {-7, 7, 0, -5}, {-15, 0, 17, 15}, {-20, -5, 15, 38},
      {-20, -5, 15, 38}, {-15, 0, 17, 15}, {-7, 7, 0, -5}, {-5, -7, -15, -20}},
     {{0, -2, -5, -5}, {-2, 2, 0, 0}, {-5, 0, 7, 5}, {-5, 0, 5, 12},
      {-5, 0, 5, 12}, {-5, 0, 7, 5}, {-2, 2, 0, 0}, {0, -2, -5, -5}}},
    {{{-15, -8, 0, 10}, {-15, -8, 0, 10}, {-15, -8, 0, 10}, {-15, -8, 0, 10},
      {-15, -8, 0, 10}, {-15, -8, 0, 10}, {-15, -8, 0, 10}, {-15, -8, 0, 10}},
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
      {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {-5, -5, -5, -5}}},
    {{{-40, -30, -23, -17}, {-17, -2, 2, 7}, {-10, 2, 12, 15}, {-5, 7, 15, 23},
      {-5, 7, 15, 23}, {-10, 2, 12, 15}, {-17, -2, 2, 7}, {-28, -17, -10, -5}},
     {{-38, -25, -20, -17}, {-25, -12, -7, -5}, {-20, -7, 0, 5}, {-17, -5, 5, 12},
      {-17, -5, 5, 12}, {-20, -7, 0, 5}, {-25, -12, -7, -5}, {-38, -25, -20, -17}}},
};

}  // namespace

void LaggedFibonacci::seed() {
    for (int i = 0; i < 55; ++i) y_[i] = kSeed[i];
    // Each step adds word j_ into word k_, starting 54 and 23.
    k_ = 54;
    j_ = 23;
}

// The indices wrap from 1 to 54: word 0 is loaded but never used again.
u32 LaggedFibonacci::next() {
    y_[k_] += y_[j_];
    // Words are 64-bit, so sums carry above bit 31; only the low 32 bits are returned.
    const u64 value = y_[k_];
    if (--j_ == 0) j_ = 54;
    if (--k_ == 0) k_ = 54;
    return static_cast<u32>(value);
}

u64 LaggedFibonacci::next64() {
    // The first draw fills the high half and the second the low half.
    const u64 high = next();
    return high << 32 | next();
}

void init_char_to_piece() {
    for (u8& c : char_piece) c = 0;
    for (u32 code = 2; code < 14; ++code) char_piece[static_cast<u8>(kPieceLetters[code])] = static_cast<u8>(code);
}

void init_zobrist() {
    LaggedFibonacci rng;
    // The drawing order fixes the keys: square by square over all 16 codes, then the en-passant
    // files, then the single castling rights.
    for (int sq = 0; sq < 64; ++sq)
        for (int code = 0; code < 16; ++code) zobrist_psq[code][sq] = rng.next64();
    for (int f = 0; f < 6; ++f) zobrist_ep[f] = rng.next64();
    zobrist_ep[6] = zobrist_ep[7] = 0;
    zobrist_castle[0] = 0;
    for (int mask = 1; mask < 16; ++mask) {
        // A single right draws its own key and a mask of several is the XOR of its single keys, so
        // mask 5 gets key[1] ^ key[4]. Masks ascend, so each single key exists before a
        // combination uses it.
        if ((mask & (mask - 1)) == 0) {
            zobrist_castle[mask] = rng.next64();
        } else {
            u64 k = 0;
            for (int bit = 1; bit < 16; bit <<= 1)
                if (mask & bit) k ^= zobrist_castle[bit];
            zobrist_castle[mask] = k;
        }
    }
    // The two side keys differ in every bit, which lets build_castle_record toggle the side with a
    // complement.
    zobrist_side[WHITE] = ~0ULL;
    zobrist_side[BLACK] = 0;
}

void init_psq_tables() {
    for (auto& row : psq_table)
        for (PackedScore& v : row) v = 0;
    for (u32 type = PAWN; type <= QUEEN; ++type) {
        const auto& src = kPsqSource[type - 1];
        for (int sq = 0; sq < 64; ++sq) {
            // File f and file 7 - f read the same source column, so g1 uses column 1 like b1.
            const int f = file_of(sq) < 4 ? file_of(sq) : 7 - file_of(sq);
            const PackedScore white = make_score(src[0][rank_of(sq)][f], src[1][rank_of(sq)][f]);
            psq_table[make_piece(type, WHITE)][sq] = white;
            // Black's value is White's negated on the rank-mirrored square: a black knight on g8
            // (62) scores minus the white knight on g1 (6).
            psq_table[make_piece(type, BLACK)][sq ^ 56] = -white;
        }
    }
}

void init_piece_values() {
    // Rows by piece type, middle-game then end-game value; row 2, the king, is 0.
    static const int kValues[7][2] = {{0, 0}, {202, 280}, {0, 0}, {672, 832}, {727, 866}, {1075, 1458}, {2188, 2841}};
    static const u32 kWeights[7] = {0, 0, 0, 4, 4, 12, 24};
    for (u32 code = 0; code < 16; ++code) {
        piece_value[code] = 0;
        phase_weight_of[code] = 0;
    }
    for (u32 type = PAWN; type <= QUEEN; ++type) {
        const PackedScore v = make_score(kValues[type][0], kValues[type][1]);
        piece_value[make_piece(type, WHITE)] = v;
        piece_value[make_piece(type, BLACK)] = -v;
        // Byte 0 the total weight, byte 1 White's part, byte 2 Black's.
        phase_weight_of[make_piece(type, WHITE)] = kWeights[type] * 0x0101;
        // A knight gives 4 * 0x0101 = 0x0404 for White and 4 * 0x010001 = 0x040004 for Black. Two
        // knights, two bishops, two rooks and a queen per side total 128 in byte 0.
        phase_weight_of[make_piece(type, BLACK)] = kWeights[type] * 0x010001;
    }
}

char piece_char(u32 code) { return kPieceLetters[code & 15]; }
// Clearing the low bit picks the white letter and setting it the black one, whatever colour code
// is passed.
char piece_char_white(u32 code) { return kPieceLetters[(code & 15) & ~1u]; }
char piece_char_black(u32 code) { return kPieceLetters[(code & 15) | 1u]; }
u32 char_to_piece(char c) { return char_piece[static_cast<u8>(c)]; }

const char* piece_type_name(u32 type) {
    static const char* const kNames[7] = {"?", "pawn", "king", "knight", "bishop", "rook", "queen"};
    return type < 7 ? kNames[type] : kNames[0];
}

PackedScore psq_sum(u32 code, Bitboard squares) {
    u32 sum = 0;
    // Packed scores are summed as unsigned words with wraparound and cast back.
    for (; squares; squares = pop_lsb(squares)) sum += static_cast<u32>(psq_table[code][lsb(squares)]);
    return static_cast<PackedScore>(sum);
}

}  // namespace pelmoth
